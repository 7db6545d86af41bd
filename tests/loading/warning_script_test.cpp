/*
 * Checks that pressing OK on the notice brings up the menu scene by way of the loading scene, and
 * leaves the menu as the only scene loaded.
 */
#include "loading/warning_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "loading/scene_loader.h"

namespace pursuit {
namespace {

TEST(WarningScriptTest, OkLeadsToTheMenuThroughTheLoadingScreen) {
  testing::EngineHarness h;
  SceneManager& scenes = h.engine().scenes();
  scenes.Register("Notice", [](Scene& s) { s.CreateRoot("OK").AddComponent<WarningScript>(); });
  // OnClickOK takes no scene names, so the names registered here must match those the script asks
  // for.
  scenes.Register("MenuScene", [](Scene& s) { s.CreateRoot("MenuContent"); });
  scenes.Register("LoadingScreen", [](Scene& s) { s.CreateRoot("LoadingContent"); });
  h.LoadScene("Notice", nullptr);
  h.engine().Find("OK")->GetComponent<WarningScript>()->OnClickOK();
  bool sawLoading = false;
  for (int i = 0; i < 20; ++i) {
    h.Frame();
    // The loading scene is there for only part of the change, so the sighting is kept once made.
    sawLoading = sawLoading || scenes.GetSceneByName("LoadingScreen") != nullptr;
  }
  EXPECT_TRUE(sawLoading);
  ASSERT_EQ(scenes.LoadedScenes().size(), 1u);
  EXPECT_EQ(scenes.LoadedScenes().front()->name(), "MenuScene");
}

}  // namespace
}  // namespace pursuit
