/*
 * Checks the height at which the component holds a camera over a map, with references it finds
 * itself and with references set by hand. Each test builds scenes in the harness, runs a frame and
 * reads the camera's world position.
 */
#include "location/set_camera_height.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine_harness.h"

namespace pursuit {
namespace {

TEST(SetCameraHeightTest, KeepsTheCameraAboveTheTerrainAtTheMapCentre) {
  struct Case {
    std::optional<float> offset;
    float z;
  };
  // An unset offset keeps the component's default. The offset ends up negated in z, 20 giving -20,
  // and replaces the starting z of 3, while x and y stay at 1 and 2.
  const Case cases[] = {{std::nullopt, -100}, {20, -20}};
  for (const Case& c : cases) {
    testing::EngineHarness h;
    Camera* camera = nullptr;
    h.LoadScene("Menu", [&](Scene& s) {
      s.CreateRoot("Map").AddComponent<MapView>().UpdateMap(55, 12, 15);
      camera = &s.CreateRoot("Camera").AddComponent<Camera>();
      camera->transform().localPosition = {1, 2, 3};
      SetCameraHeight& height = s.CreateRoot("Height").AddComponent<SetCameraHeight>();
      if (c.offset)
        height._cameraOffset = *c.offset;
    });
    h.Frame();
    EXPECT_EQ(camera->transform().position(), (Vec3{1, 2, c.z}));
  }
}

TEST(SetCameraHeightTest, LooksOnlyInItsOwnSceneAndUsesWhatItIsGiven) {
  testing::EngineHarness h;
  Camera* elsewhere = nullptr;
  h.LoadScene("Other", [&](Scene& s) {
    s.CreateRoot("Map").AddComponent<MapView>();
    elsewhere = &s.CreateRoot("Camera").AddComponent<Camera>();
  });
  SetCameraHeight* height = nullptr;
  // The other scene stays loaded, so its map and camera exist but must not be picked up from here.
  h.LoadScene("Menu",
              [&](Scene& s) { height = &s.CreateRoot("Height").AddComponent<SetCameraHeight>(); });
  h.Frame();
  EXPECT_EQ(elsewhere->transform().position(), (Vec3{0, 0, 0}));
  EXPECT_EQ(height->_map, nullptr);

  MapView& map = h.engine().CreateObject("Map").AddComponent<MapView>();
  // References set by hand are used even though the camera belongs to another scene.
  height->_map = &map;
  height->_referenceCamera = elsewhere;
  h.Frame();
  EXPECT_EQ(elsewhere->transform().position(), (Vec3{0, 0, -100}));
}

}  // namespace
}  // namespace pursuit
