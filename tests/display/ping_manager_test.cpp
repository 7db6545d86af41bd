/*
 * Feeds pings and simulated touches to a ping manager in a small scene, and checks the markers,
 * menu state and vibrations that result. The fixture fills the engine's session before it loads
 * the scene; tests that depend on the player's role add a marker of their own afterwards. Touches
 * are queued on the harness's device and take effect when a frame runs. Two clocks matter: markers
 * age on engine time, while the outlaw's restriction compares the session's start with the
 * harness's UTC clock.
 */
#include "display/ping_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "display/ping_controller.h"
#include "display/ping_menu.h"
#include "engine_harness.h"
#include "game/client_script.h"
#include "game/player_controller.h"
#include "menu/players_joined_script.h"
#include "menu/session.h"
#include "platform/button.h"
#include "platform/camera.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "platform/rect_transform.h"
#include "settings/preference_keys.h"

namespace pursuit {
namespace {

using namespace std::chrono_literals;

class PingManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Session::Of(h.engine()).ID = "me";
    StringMap p;
    p.Set("paramMaxGameTime", "900");
    Session::Of(h.engine()).parameters = p;
    Session::Of(h.engine()).startTime = h.clock().UtcNow();
    // The 2 is an index into the colours below, counted from 0, so pings from this player come out
    // blue.
    Session::Of(h.engine()).players = {{2, "friend", "", 0}};
    Session::Of(h.engine()).playerColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    h.prefs().SetInt(kVibrationsKey, 1);
    h.engine().SetScreenSize({1000, 2000});
    h.engine().resources().RegisterSprite("ping0");
    h.engine().resources().RegisterSprite("ping1");
    h.engine().resources().RegisterTemplate("Ping", [this](GameObject& o) {
      auto& c = o.AddComponent<PingController>();
      c.pingIcon = &o.AddComponent<SpriteRenderer>();
      c.sprites = {h.engine().resources().LoadSprite("ping0"),
                   h.engine().resources().LoadSprite("ping1")};
    });
    h.LoadScene("S", [&](Scene& s) {
      GameObject& cam = s.CreateRoot("Main Camera");
      cam.tag = "MainCamera";
      // Half the visible height: 20 units span the 2000 pixels, which makes 100 pixels per unit
      // with the origin at (500, 1000).
      cam.AddComponent<Camera>().orthographicSize = 10;
      GameObject& holder = s.CreateRoot("Controller");
      client = &holder.AddComponent<ClientScript>();
      holder.SetActive(false);
      GameObject& canvas = s.CreateRoot("Canvas");
      canvas.AddComponent<RectTransform>().Stretch();
      canvas.AddComponent<Canvas>();
      GameObject& button = canvas.AddChild("CatchButton");
      auto& rect = button.AddComponent<RectTransform>();
      // Centres the button at (500, 200); it covers x from 400 to 600 and y from 150 to 250.
      rect.anchorMin = rect.anchorMax = {0.5f, 0.1f};
      rect.sizeDelta = {200, 100};
      button.AddComponent<Image>();
      button.AddComponent<Button>();
      menuObject = &canvas.AddChild("PingButtons");
      menu = &menuObject->AddComponent<PingMenu>();
      manager = &s.CreateRoot("PingManager").AddComponent<PingManager>();
      manager->clientScript = client;
      manager->pingButtons = menuObject;
      manager->interval = 1000;
    });
  }
  void TearDown() override {
    Session::Of(h.engine()).parameters.reset();
    Session::Of(h.engine()).players.clear();
    Session::Of(h.engine()).playerColors.clear();
  }
  // The id equals the session's ID, which makes this the device's own player; its type decides
  // whether the outlaw's restriction applies.
  void OwnMarker(PlayerType type) {
    auto& m = h.engine().CreateObject("Player").AddComponent<PlayerController>();
    m.id = "me";
    m.playerType = type;
    client->players.push_back(&m);
  }
  std::vector<PingController*> Markers() const {
    return manager->gameObject().GetComponentsInChildren<PingController>();
  }
  // The tag becomes the last two digits of the ping's UUID, so equal tags mean the same ping: 12
  // ends it in 12. Tags must stay within 0 to 99, as each digit indexes a ten-character string.
  static Ping MakePing(const std::string& sender, std::uint8_t tag, int type = 1) {
    Ping p;
    p.Id = sender;
    p.pingId =
        *Uuid::Parse("00000000-0000-0000-0000-0000000000" + std::string(1, "0123456789"[tag / 10]) +
                     std::string(1, "0123456789"[tag % 10]));
    p.pingType = type;
    p.x = 3;
    p.y = -4;
    return p;
  }
  // Landing and lifting fall in separate frames, so the manager gets to see the finger down before
  // it goes.
  void Tap(Vec2 at) {
    h.device().TouchDown(0, at);
    h.Frame();
    h.device().TouchUp(0, at);
    h.Frame(2);
  }

  testing::EngineHarness h;
  ClientScript* client = nullptr;
  GameObject* menuObject = nullptr;
  PingMenu* menu = nullptr;
  PingManager* manager = nullptr;
};

TEST_F(PingManagerTest, EachPingShowsOnceInItsSendersColourForFifteenSeconds) {
  const std::vector<Ping> poll{MakePing("friend", 1), MakePing("stranger", 2, 0)};
  const int before = h.device().vibrations();
  // Repeats the same list as successive polls would: the ids are already known after the first
  // round, so markers and vibrations stay at two.
  for (int i = 0; i < 10; ++i)
    manager->SpawnPings(poll);
  ASSERT_EQ(Markers().size(), 2u);
  EXPECT_EQ(h.device().vibrations(), before + 2);
  EXPECT_EQ(Markers()[0]->GetColor(), (Color{0, 0, 1, 1}));
  EXPECT_EQ(Markers()[0]->pingIcon->sprite->path, "ping1");
  EXPECT_EQ(Markers()[0]->transform().position(), (Vec3{3, -4, 0}));
  EXPECT_EQ(Markers()[1]->GetColor(), PingManager::kUnknownSenderColor);
  EXPECT_EQ(Markers()[1]->pingIcon->sprite->path, "ping0");

  // Fifteen seconds, written out: the controller's own constant would move with a mistake.
  const double created = h.engine().time().time;
  // The check runs before each frame, including one at exactly 15 s, so a marker that goes too
  // early fails here.
  while (h.engine().time().time <= created + 15) {
    ASSERT_EQ(Markers().size(), 2u) << h.engine().time().time - created;
    h.Frame();
  }
  h.Frame();
  EXPECT_TRUE(Markers().empty());
}

TEST_F(PingManagerTest, TheOutlawNeitherSeesNorMarksPingsDuringTheGame) {
  OwnMarker(PlayerType::outlaw);
  // The game length as the creator's device wrote it: with a decimal comma too.
  const std::pair<const char*, std::uint8_t> lengths[] = {{"900", 1}, {"899,5", 2}};
  for (const auto& [length, tag] : lengths) {
    SCOPED_TRACE(length);
    Session::Of(h.engine()).parameters->Set("paramMaxGameTime", length);
    menuObject->SetActive(false);
    const std::size_t shown = Markers().size();
    Session::Of(h.engine()).startTime = h.clock().UtcNow() - 899s;
    // The ping held back here is sent again with the same id once the time is up and must then
    // show, so a hidden ping may not be remembered as shown. Each length has its own tag because
    // the first round's id is known by the second.
    manager->SpawnPings(std::vector<Ping>{MakePing("friend", tag)});
    Tap({500, 1000});
    EXPECT_EQ(Markers().size(), shown);
    EXPECT_FALSE(menuObject->activeSelf());
    Session::Of(h.engine()).startTime = h.clock().UtcNow() - 901s;
    manager->SpawnPings(std::vector<Ping>{MakePing("friend", tag)});
    EXPECT_EQ(Markers().size(), shown + 1);
    Tap({500, 1000});
    EXPECT_TRUE(menuObject->activeSelf());
  }
}

TEST_F(PingManagerTest, WithoutTheGameLengthNothingOpensOrShows) {
  Session::Of(h.engine()).parameters.reset();
  manager->SpawnPings(std::vector<Ping>{MakePing("friend", 1)});
  Tap({500, 1000});
  EXPECT_TRUE(Markers().empty());
  EXPECT_FALSE(menuObject->activeSelf());
}

TEST_F(PingManagerTest, ATapOnTheMapOpensTheMenuThere) {
  EXPECT_FALSE(menuObject->activeSelf());
  Tap({500, 200});  // on the catch button
  EXPECT_FALSE(menuObject->activeSelf());
  Tap({750, 1500});
  // (750 - 500) / 100 = 2.5 and (1500 - 1000) / 100 = 5, from the camera's 100 pixels per unit.
  EXPECT_TRUE(menuObject->activeSelf());
  EXPECT_FLOAT_EQ(menu->spawnPosition.x, 2.5f);
  EXPECT_FLOAT_EQ(menu->spawnPosition.y, 5);
  menu->Close();
  EXPECT_FALSE(menuObject->activeSelf());
}

// Controls whose click takes them, or the menu, off the screen in the input stage: the lift
// that clicked them is still a tap on a control, not on the map.
TEST_F(PingManagerTest, ATapOnAControlThatGoesAwayOpensNothing) {
  OwnMarker(PlayerType::bountyHunter);
  struct Case {
    const char* name;
    GameObject* parent;
    bool menuOpen;
    bool removesItself;
    std::function<void(GameObject& self)> onClick;
  };
  GameObject& canvas = *menuObject->parent();
  const Case cases[] = {
      {"the menu's close button", menuObject, true, false, [this](GameObject&) { menu->Close(); }},
      {"a button that hides itself", &canvas, false, false,
       [](GameObject& self) { self.SetActive(false); }},
      {"a button that removes itself", &canvas, false, true,
       [](GameObject& self) { self.Destroy(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& button = c.parent->AddChild("Control");
    auto& rect = button.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = {0.5f, 0.5f};
    rect.sizeDelta = {200, 100};
    button.AddComponent<Image>();
    button.AddComponent<Button>().onClick.Add([&button, &c] { c.onClick(button); });
    menuObject->SetActive(c.menuOpen);
    Tap({500, 1000});
    EXPECT_FALSE(menuObject->activeSelf());
    // A control that removed itself is already destroyed, so its reference must not be used again.
    if (!c.removesItself)
      button.Destroy();
    h.Frame();
  }
}

// After the first lift one finger remains, and its own lift looks like the end of a single tap.
// The closing tap shows that the manager recovers once a frame has passed without fingers.
TEST_F(PingManagerTest, APinchOpensNothingUntilAllFingersAreOff) {
  OwnMarker(PlayerType::bountyHunter);
  h.device().TouchDown(0, {400, 1000});
  h.device().TouchDown(1, {600, 1000});
  h.Frame();
  h.device().TouchUp(0, {400, 1000});
  h.Frame();
  h.device().TouchUp(1, {600, 1000});
  h.Frame();
  EXPECT_FALSE(menuObject->activeSelf());
  h.Frame();
  Tap({500, 1000});
  EXPECT_TRUE(menuObject->activeSelf());
}

// One finger lifts and another lands within a single frame, so the number of fingers stays at one
// and cannot by itself reveal the change.
TEST_F(PingManagerTest, AFingerLandingAsAnotherLiftsOpensNothing) {
  OwnMarker(PlayerType::bountyHunter);
  h.device().TouchDown(0, {400, 1000});
  h.Frame();
  h.device().TouchUp(0, {400, 1000});
  h.device().TouchDown(1, {600, 1000});
  h.Frame();
  EXPECT_FALSE(menuObject->activeSelf());
  h.device().TouchUp(1, {600, 1000});
  h.Frame();
  EXPECT_FALSE(menuObject->activeSelf());
  h.Frame();
  Tap({500, 1000});
  EXPECT_TRUE(menuObject->activeSelf());
}

TEST_F(PingManagerTest, VibratesOnlyWhenSwitchedOn) {
  h.prefs().SetInt(kVibrationsKey, 0);
  const int before = h.device().vibrations();
  manager->SpawnPings(std::vector<Ping>{MakePing("friend", 1)});
  // The setting silences the vibration alone; the marker still appears.
  EXPECT_EQ(Markers().size(), 1u);
  EXPECT_EQ(h.device().vibrations(), before);
}

}  // namespace
}  // namespace pursuit
