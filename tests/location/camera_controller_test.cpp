/*
 * Drives CameraController through simulated touches, a target object and request parameters, and
 * reads the results from the camera and the border object. A pinch changes the camera's size
 * within zoomMin and zoomMax, and the border is scaled to cover the view. The parameters move the
 * upper limit, while the target sets position and rotation. The cases share one fixture scene,
 * whose screen and starting size give the round numbers used in the expectations.
 */
#include "location/camera_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

class CameraControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the scene loads so that the first frame already has this size; width over height
    // is 0.5, which makes the border half as wide as it is high.
    h.engine().SetScreenSize({1000, 2000});
    h.LoadScene("Game", [&](Scene& s) {
      camera = &s.CreateRoot("Main Camera").AddComponent<Camera>();
      camera->orthographicSize = 100;
      border = &s.CreateRoot("GPSBorder");
      controller = &s.CreateRoot("CameraController").AddComponent<CameraController>();
      controller->camera = camera;
      controller->GPSBorder = border;
      controller->zoomMin = 20;
      controller->zoomMax = 1000;
    });
  }

  // Two fingers on a vertical line through the screen's middle, `from` then `to` pixels apart.
  void Pinch(float from, float to) {
    HeadlessDevice& d = h.device();
    d.TouchDown(0, {500, 1000 - from / 2});
    d.TouchDown(1, {500, 1000 + from / 2});
    // This frame lets the controller see the fingers at their starting distance; without it the
    // move below would have nothing to be compared with.
    h.Frame();
    d.TouchMove(0, {500, 1000 - to / 2});
    d.TouchMove(1, {500, 1000 + to / 2});
    h.Frame();
    d.TouchUp(0, {500, 1000 - to / 2});
    d.TouchUp(1, {500, 1000 + to / 2});
    // Runs on after the lift so that a following pinch does not begin with these fingers still
    // down.
    h.Frame(2);
  }

  EngineHarness h;
  Camera* camera = nullptr;
  GameObject* border = nullptr;
  CameraController* controller = nullptr;
};

TEST_F(CameraControllerTest, TheBorderHasTheViewsSizeFromTheFirstFrame) {
  h.Frame();
  // Size 100 on a 1000 by 2000 screen: 100 units wide, 200 high.
  EXPECT_FLOAT_EQ(border->transform().localScale.x, 100);
  EXPECT_FLOAT_EQ(border->transform().localScale.y, 200);
}

TEST_F(CameraControllerTest, PinchTurnsFingerDistanceIntoWorldUnits) {
  // The view is twice the size high, so 200 units spread over 2000 pixels make 0.1 units a pixel.
  EXPECT_FLOAT_EQ(controller->ZoomMultiplier(), 0.1f);
  Pinch(300, 400);
  // Spreading the fingers by 100 pixels takes 100 * 0.1 = 10 off the size.
  EXPECT_FLOAT_EQ(controller->Zoom(), 90);
  // Aspect 0.5: the border covers the view.
  EXPECT_EQ(border->transform().localScale, (Vec3{90, 180, 1}));
  // The factor follows the current size, now 180 / 2000 = 0.09, so the reverse pinch does not lead
  // back to 100.
  Pinch(400, 300);
  EXPECT_FLOAT_EQ(controller->Zoom(), 99);  // 90 + 100 * 0.09
}

TEST_F(CameraControllerTest, ZoomStaysWithinItsLimits) {
  struct Case {
    float from, to, expected;
  };
  // At size 100 a pixel is 0.1 units: 1000 pixels apart is 100 units of size.
  const Case cases[] = {{100, 1900, 20}, {1900, 100, 250}};
  // Both cases move the fingers by 1800 pixels, or 180 units: 100 - 180 = -80 is raised to 20, and
  // 100 + 180 = 280 is cut to 250. The size is reset each round because the factor depends on it.
  for (const Case& c : cases) {
    camera->orthographicSize = 100;
    controller->zoomMax = 250;
    Pinch(c.from, c.to);
    EXPECT_FLOAT_EQ(controller->Zoom(), c.expected);
  }
  // Setting the size directly obeys the same limits as a pinch.
  controller->SetZoom(5000);
  EXPECT_FLOAT_EQ(camera->orthographicSize, 250);
}

TEST_F(CameraControllerTest, OneOrThreeFingersDoNothing) {
  HeadlessDevice& d = h.device();
  for (int f = 0; f < 3; ++f)
    d.TouchDown(f, {100.0f + 300 * f, 1000});
  h.Frame();
  for (int f = 0; f < 3; ++f)
    d.TouchMove(f, {50.0f + 450 * f, 1000});
  h.Frame();
  EXPECT_FLOAT_EQ(controller->Zoom(), 100);
  // Two fingers lift before the same frame, so there is no frame with exactly two down that could
  // count as a pinch.
  d.TouchUp(2, {950, 1000});
  d.TouchUp(1, {500, 1000});
  h.Frame();
  d.TouchMove(0, {0, 1000});
  h.Frame();
  EXPECT_FLOAT_EQ(controller->Zoom(), 100);
  EXPECT_EQ(border->transform().localScale, (Vec3{100, 200, 1}));  // the unchanged view
}

TEST_F(CameraControllerTest, GameRadiusSetsTheLargestSize) {
  struct Case {
    std::optional<std::map<std::string, std::string>> parameters;
    float zoomMax;
  };
  // The limit is one and a half times the radius: 500 gives 750. Null parameters, a missing key, a
  // word and a number with trailing text leave it unchanged.
  const Case cases[] = {
      {std::map<std::string, std::string>{{"paramGameRadius", "500"}}, 750},
      {std::map<std::string, std::string>{{"paramGameRadius", "120.5"}}, 180.75f},
      {std::nullopt, 5},
      {std::map<std::string, std::string>{{"paramHeadStart", "60"}}, 5},
      {std::map<std::string, std::string>{{"paramGameRadius", "far"}}, 5},
      {std::map<std::string, std::string>{{"paramGameRadius", "500m"}}, 5},
  };
  for (const Case& c : cases) {
    controller->zoomMax = 5;
    // An empty optional is passed on as a null pointer, which the controller has to accept.
    controller->SetParameters(c.parameters ? &*c.parameters : nullptr);
    EXPECT_FLOAT_EQ(controller->zoomMax, c.zoomMax);
  }
  // The radius text is logged as a line of its own.
  const auto& entries = h.log().Entries();
  // Compares the whole text, since a search for "500" could also match a line about "500m".
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LogEntry& e) {
    return e.level == LogLevel::Info && e.text == "500";
  }));
  EXPECT_TRUE(h.log().Contains("paramGameRadius 'far' is not a number; zoomMax stays 5"));
  // Any map with find() does, as the request layer hands over its records.
  const std::unordered_map<std::string, std::string> other{{"paramGameRadius", "10"}};
  controller->SetParameters(&other);
  EXPECT_FLOAT_EQ(controller->zoomMax, 15);
  // A size above the new limit stays until the next pinch clamps it.
  EXPECT_FLOAT_EQ(controller->Zoom(), 100);
}

TEST_F(CameraControllerTest, FollowsTheTargetHeadingUp) {
  GameObject& marker = h.engine().CreateObject("Player");
  marker.transform().localPosition = {3, 4, 2};
  marker.transform().localRotation = -30;
  h.Frame();
  EXPECT_EQ(camera->transform().position(), (Vec3{0, 0, 0}));  // no target yet
  controller->target = &marker;
  // Two very different sizes show that the camera's distance from its target does not depend on
  // zoom.
  for (const float size : {50.0f, 900.0f}) {
    controller->SetZoom(size);
    h.Frame();
    // The camera stands 10 below the target in z, 2 - 10 = -8, while the border takes the target's
    // own z.
    EXPECT_EQ(camera->transform().position(), (Vec3{3, 4, -8}));
    EXPECT_FLOAT_EQ(camera->transform().rotation(), -30);
    EXPECT_EQ(border->transform().position(), (Vec3{3, 4, 2}));
    EXPECT_FLOAT_EQ(border->transform().rotation(), -30);
  }
  EXPECT_EQ(&CameraController::Instance(h.engine()), controller);
}

TEST_F(CameraControllerTest, StepsFailOnTheirOwn) {
  GameObject& marker = h.engine().CreateObject("Player");
  marker.transform().localPosition = {7, 8, 0};
  controller->target = &marker;
  // No screen height: the pinch cannot turn pixels into units, the camera still follows.
  h.engine().SetScreenSize({1000, 0});
  Pinch(300, 400);
  EXPECT_TRUE(h.log().Contains("Exception in touch section: the screen has no height"));
  // Has to be checked before the camera is taken away below, because that adds this very line to
  // the same log.
  EXPECT_FALSE(h.log().Contains("Exception in target section"));
  EXPECT_EQ(camera->transform().position(), (Vec3{7, 8, -10}));

  // Without a camera the target step fails as well, but the frame still runs to its end and the
  // failure is only logged.
  controller->camera = nullptr;
  h.Frame();
  EXPECT_TRUE(h.log().Contains("camera was null. WHY IS THIS HAPPENING???"));
  EXPECT_TRUE(h.log().Contains("Exception in target section"));
}

}  // namespace
}  // namespace pursuit
