/*
 * Checks that an object with EnableAfterLoad stays inactive while the loading scene is there and
 * is active by the tenth frame, when that scene has gone.
 */
#include "loading/enable_after_load.h"

#include <gtest/gtest.h>

#include "scene_change_fixture.h"

namespace pursuit {
namespace {

using testing::SceneChangeTest;

TEST_F(SceneChangeTest, EnableAfterLoadHidesItsObjectUntilTheLoadingSceneIsGone) {
  buildNew = [](Scene& s) { s.CreateRoot("Map").AddComponent<EnableAfterLoad>(); };
  loader->LoadScene("New", "Loading");
  bool seenHidden = false;
  for (int n = 1; n <= 9; ++n) {
    h.Frame();
    // The map does not exist until its scene has loaded, so seenHidden proves that the check in
    // this loop ran at all.
    if (GameObject* map = h.engine().Find("Map")) {
      EXPECT_FALSE(map->activeSelf()) << "frame " << n;
      seenHidden = true;
    }
  }
  EXPECT_TRUE(seenHidden);
  h.Frame();
  EXPECT_FALSE(IsLoaded("Loading"));
  EXPECT_TRUE(h.engine().Find("Map")->activeInHierarchy());
}

}  // namespace
}  // namespace pursuit
