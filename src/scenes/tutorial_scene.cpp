/*
 * Builds the tutorial as a strip of full-screen pages laid side by side, with a swipe hint and an
 * end button over it. The script on the strip ends the tutorial when the button is clicked. Hint
 * and button are children of the canvas, not of the strip, so they do not move with the pages.
 */
#include "scenes/tutorial_scene.h"

#include <array>
#include <string>

#include "display/blink_light.h"
#include "display/halo.h"
#include "display/tutorial_script.h"
#include "platform/engine.h"
#include "scenes/ui_factory.h"

namespace pursuit {
namespace {

struct Page {
  const char* title;
  const char* text;
};

// The array's length comes from the script's page count. An extra entry does not compile, but a
// missing one leaves null pointers that must not reach MakeText, which builds strings from them.
// Change both together.
constexpr std::array<Page, TutorialScript::kPages> kPages{{
    {"Pursuit", "One Outlaw, several Bounty Hunters, one neighbourhood.\nSwipe to read on."},
    {"Create or join",
     "One player creates a game and shares its code.\nThe others join nearby "
     "or by the code."},
    {"The lobby", "The creator taps a player to make them the Outlaw, then starts the game."},
    {"Head start", "The Outlaw runs while the Bounty Hunters stand still."},
    {"Reveals", "Every so often the hunters see where the Outlaw is.\nStay inside the circle!"},
    {"The catch",
     "Hunters close to the Outlaw press the catch button.\nPoison bombs and pings "
     "help along the way."},
    {"Ready", "At the end every path is drawn with the distance run.\nSwipe once more to play."},
}};

}  // namespace

void BuildTutorialScene(Scene& scene) {
  GameObject& canvas = MakeCanvas(scene, "TutorialCanvas");
  MakePanel(canvas, "Background", {0.12f, 0.14f, 0.18f, 1});
  const Vec2 screen = scene.engine().screenSize();

  // The strip: every page one screen wide, side by side; it catches the drags.
  GameObject& strip = canvas.AddChild("Pages");
  auto& stripRect = strip.AddComponent<RectTransform>();
  stripRect.Stretch();
  strip.AddComponent<Image>().color = {0, 0, 0, 0};
  const Color white{1, 1, 1, 1};
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    GameObject& page = strip.AddChild("Page" + std::to_string(i + 1));
    auto& rect = page.AddComponent<RectTransform>();
    rect.Stretch();
    // Each page fills the strip and is then shifted right by whole screen widths: on a screen 1080
    // wide, Page1 sits at 0 and Page3 at 2160. The width is read once, when the scene is built.
    rect.anchoredPosition = {screen.x * static_cast<float>(i), 0};
    // Clear, but it catches the finger, so a drag anywhere on a page reaches the strip.
    page.AddComponent<Image>().color = {0, 0, 0, 0};
    MakeText(page, "Title", kPages[i].title, 80, {0.5f, 0.7f}, {900, 140}).color = white;
    Text& body = MakeText(page, "Text", kPages[i].text, 44, {0.5f, 0.5f}, {900, 400});
    body.color = white;
    body.raycastTarget = false;
  }
  auto& script = strip.AddComponent<TutorialScript>();

  GameObject& light = canvas.AddChild("SwipeHint");
  Place(light, {0.5f, 0.2f}, {120, 120});
  Image& bulb = light.AddComponent<Image>();
  bulb.color = white;
  // The bulb and its halo ignore the finger, so a swipe that starts on the hint still reaches the
  // page beneath it.
  bulb.raycastTarget = false;
  Halo& halo = light.AddComponent<Halo>();
  halo.color = {1, 0.9f, 0.4f, 0.6f};
  halo.raycastTarget = false;
  light.AddComponent<BlinkLight>();

  Button& end = MakeButton(canvas, "OnClickEndTutorial", "Skip", {0.5f, 0.08f}, {400, 110});
  end.onClick.Add([&script] { script.OnClickEndTutorial(); });
}

}  // namespace pursuit
