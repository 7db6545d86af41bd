/*
 * Runs the program's registered scenes inside the engine harness and checks the way from startup
 * through the loading screen to the menu, then what happens there. The fixture only requests the
 * first scene; nothing moves until a test calls h.Frame(), so each test steps to the state it
 * needs and then looks up objects by path or component. Scenes come and go during these steps,
 * while objects under DontDestroyOnLoad stay, which is why the debug console can be followed
 * across several changes.
 */
#include "scenes/startup_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"
#include "loading/scene_loader.h"
#include "menu/menu_group.h"
#include "menu/menu_script.h"
#include "platform/debug_console.h"
#include "platform/rect_transform.h"
#include "platform/slider.h"
#include "platform/text.h"
#include "protocol/client_config.h"
#include "scenes/scene_list.h"
#include "settings/preference_keys.h"
#include "settings/settings_script.h"

namespace pursuit {
namespace {

using testing::EngineHarness;
using Names = std::vector<std::string>;

// The program's own scenes, started as pursuit-headless starts them.
class StartupSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.engine().scenes().SetOperationFrames(3);
    // Registration must come before the load, which names its scene by index: 0 is StartupScene.
    // The load is asynchronous, so no scene is loaded when SetUp returns.
    RegisterScenes(h.engine().scenes(), config);
    h.engine().scenes().LoadSceneAsync(0);
  }
  Names Loaded() {
    Names names;
    for (const Scene* s : h.engine().scenes().LoadedScenes())
      names.push_back(s->name());
    return names;
  }
  // Declared before the harness, so it is built first and destroyed last, outliving the engine
  // that its scenes were registered with.
  ClientConfig config = LoadClientConfig(PURSUIT_SOURCE_DIR "/config/client.json");
  EngineHarness h;
};

TEST_F(StartupSceneTest, StartsUpThroughTheLoadingScreenIntoTheMenu) {
  std::vector<Names> seen;
  for (int n = 0; n < 30; ++n) {
    h.Frame();
    // Only changes are recorded, so the result does not depend on how many frames each state
    // lasts. The empty() test must come first, as back() on an empty vector is undefined.
    if (seen.empty() || seen.back() != Loaded())
      seen.push_back(Loaded());
  }
  // The loading screen overlaps both neighbours, so once StartupScene is up no recorded state is
  // without a scene, and StartupScene and MenuScene are never seen together.
  EXPECT_EQ(seen, (std::vector<Names>{{},
                                      {"StartupScene"},
                                      {"StartupScene", "LoadingScreen"},
                                      {"LoadingScreen", "MenuScene"},
                                      {"MenuScene"}}));
  EXPECT_EQ(h.engine().scenes().GetActiveScene()->name(), "MenuScene");
  EXPECT_NE(h.engine().Find("DontDestroyOnLoad/SceneLoader"), nullptr);
  EXPECT_NE(h.engine().Find("DontDestroyOnLoad/MessageEvents"), nullptr);
}

TEST_F(StartupSceneTest, TheLoadingScreenShowsTheBarAndTheVersion) {
  while (!h.engine().scenes().GetSceneByName("LoadingScreen"))
    h.Frame();
  EXPECT_EQ(h.engine().Find("LoadingCanvas/Version")->GetComponent<Text>()->text, "1.03");
  EXPECT_EQ(h.engine().Find("LoadingCanvas/Build")->GetComponent<Text>()->text, "90");
  // The pointer is kept over the four frames below, so the loading screen must still be loaded at
  // the second reading.
  const Slider* bar = h.engine().Find("LoadingCanvas/LoadingBar")->GetComponent<Slider>();
  EXPECT_EQ(bar->value(), 0.0f);
  h.Frame(4);
  EXPECT_GT(bar->value(), 0.0f);
}

TEST_F(StartupSceneTest, TheSwitchesHaveTheirDefaultsBeforeTheMenuExists) {
  // Stops at the first frame that lists StartupScene, so the checks prove the defaults are stored
  // by then, ahead of any menu code that could read them.
  while (!h.engine().scenes().GetSceneByName("StartupScene"))
    h.Frame();
  EXPECT_EQ(h.prefs().GetInt(kVibrationsKey), 1);
  EXPECT_EQ(h.prefs().GetInt(kDebuggerKey), 0);
  EXPECT_EQ(h.engine().scenes().GetSceneByName("MenuScene"), nullptr);
}

TEST_F(StartupSceneTest, OneDebugConsoleOutlivesEverySceneChangeAndKeepsItsState) {
  auto consoles = [&] {
    std::vector<DebugConsole*> found;
    h.engine().ForEachObject([&](GameObject& o) {
      if (auto* c = o.GetComponent<DebugConsole>())
        found.push_back(c);
    });
    return found;
  };
  // Waits up to 60 frames until the target is the only scene, which means the loading screen has
  // gone too. The target must differ from the current scene, or the loop would end before the
  // change began; the calls below alternate for this reason.
  auto changeTo = [&](const char* scene) {
    SceneLoader::Instance(h.engine()).LoadScene(scene, kLoadingScreen);
    for (int n = 0; n < 60 && Loaded() != Names{scene}; ++n)
      h.Frame();
    ASSERT_EQ(Loaded(), Names{scene});
  };
  h.Frame(30);
  ASSERT_EQ(Loaded(), Names{"MenuScene"});
  ASSERT_EQ(consoles().size(), 1u);
  EXPECT_FALSE(consoles()[0]->Visible());
  h.engine().FindObjectOfType<SettingsScript>(true)->ShowHideDebugger(true);
  for (const char* scene : {"TutorialScene", "MenuScene", "TutorialScene"}) {
    SCOPED_TRACE(scene);
    changeTo(scene);
    ASSERT_EQ(consoles().size(), 1u);
    EXPECT_TRUE(consoles()[0]->Visible());
    EXPECT_EQ(consoles()[0]->gameObject().Path(), "DontDestroyOnLoad/DebugConsole");
  }
  changeTo("MenuScene");
  // The script is looked up again and not kept from above, because the menu has been unloaded and
  // loaded twice since then.
  h.engine().FindObjectOfType<SettingsScript>(true)->ShowHideDebugger(false);
  EXPECT_FALSE(consoles()[0]->Visible());
}

TEST_F(StartupSceneTest, TheMenusButtonsShrinkWhilePressedAndGrowBackOnRelease) {
  h.Frame(30);
  ASSERT_EQ(Loaded(), Names{"MenuScene"});
  GameObject* settings = h.engine().Find("MenuSettings");
  ASSERT_NE(settings, nullptr);
  auto* rect = settings->GetComponent<RectTransform>();
  const Rect area = rect->ScreenRect();
  // Worked out once, before the press changes the scale, and used for both touches: x 100 and
  // width 40 give 120.
  const Vec2 centre{area.x + area.width / 2, area.y + area.height / 2};
  // Held for half a second (60 frames a second): down to nine tenths, and no click yet.
  h.device().TouchDown(0, centre);
  h.Frame(30);
  EXPECT_NEAR(settings->transform().localScale.x, 0.9f, 1e-4);
  EXPECT_NEAR(settings->transform().localScale.y, 0.9f, 1e-4);
  auto* menu = h.engine().FindObjectOfType<MenuScript>();
  EXPECT_NE(menu->menuGroup->CurrentMenu(), menu->menuSettings.Get());
  // Released on it: the click's actions at once, and the way back to full size begins.
  h.device().TouchUp(0, centre);
  h.Frame();
  EXPECT_EQ(menu->menuGroup->CurrentMenu(), menu->menuSettings.Get());
  // One frame after the release the scale is still near 0.9, which shows a gradual growth and not
  // a jump back to 1.
  EXPECT_LT(settings->transform().localScale.x, 0.95f);
  // The grow runs on while the main screen is hidden; back on it, the button is whole.
  h.Frame(30);
  menu->ButtonBackClicked();
  h.Frame();
  EXPECT_NEAR(settings->transform().localScale.x, 1, 1e-4);
}

}  // namespace
}  // namespace pursuit
