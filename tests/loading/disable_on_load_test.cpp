/*
 * Checks that an object carrying DisableOnLoad, built together with the new scene, still exists
 * but is inactive one frame after the scene change has ended.
 */
#include "loading/disable_on_load.h"

#include <gtest/gtest.h>

#include "scene_change_fixture.h"

namespace pursuit {
namespace {

using testing::SceneChangeTest;

TEST_F(SceneChangeTest, DisableOnLoadHidesItsObjectForGood) {
  buildNew = [](Scene& s) { s.CreateRoot("Popup").AddComponent<DisableOnLoad>(); };
  loader->LoadScene("New", "Loading");
  EXPECT_EQ(FramesUntilChanged(), 10);
  h.Frame();
  GameObject* popup = h.engine().Find("Popup");
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->activeSelf());
}

}  // namespace
}  // namespace pursuit
