/*
 * Checks the arithmetic between local, world and screen space, and which camera counts as the main
 * one. Angles are in degrees and turn counterclockwise, and a child's world values come from
 * scaling, then turning, then shifting by its parent. The expected numbers are worked out by hand
 * from those rules.
 */
#include <gtest/gtest.h>

#include "engine_harness.h"
#include "platform/camera.h"
#include "platform/transform.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

// The tolerance absorbs the float error that sines and cosines of a quarter turn leave behind.
void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3);
  EXPECT_NEAR(actual.y, expected.y, 1e-3);
  EXPECT_NEAR(actual.z, expected.z, 1e-3);
}

TEST(TransformTest, WorldValuesComposeThroughTurnedAndScaledParents) {
  EngineHarness h;
  GameObject* child = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& parent = s.CreateRoot("Parent");
    parent.transform().localPosition = {10, 0, 0};
    parent.transform().localRotation = 90;
    parent.transform().localScale = {2, 2, 1};
    child = &parent.AddChild("Child");
    child->transform().localPosition = {1, 0, 5};
    child->transform().localRotation = 30;
  });
  Transform& t = child->transform();
  // The child's (1, 0) is doubled to (2, 0), turned by 90 to (0, 2) and shifted by 10 to (10, 2).
  // Its depth of 5 passes through, as the z scale is 1.
  ExpectNear(t.position(), {10, 2, 5});
  EXPECT_FLOAT_EQ(t.rotation(), 120);
  t.SetPosition({4, 4, 0});
  ExpectNear(t.position(), {4, 4, 0});
  // The same steps undone: (4, 4) less (10, 0) is (-6, 4), turned back by 90 it is (4, 6), and
  // halved it is (2, 3).
  ExpectNear(t.localPosition, {2, 3, 0});
  t.SetRotation(-45);
  // -45 less the parent's 90. The result is stored as it is, not wrapped to 225.
  EXPECT_FLOAT_EQ(t.localRotation, -135);
}

TEST(CameraTest, ScreenAndWorldPointsRoundTripUnderATurnedCamera) {
  EngineHarness h;
  Camera* camera = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& o = s.CreateRoot("Main Camera");
    o.tag = "MainCamera";
    o.transform().localPosition = {100, 50, -10};
    o.transform().localRotation = 90;  // heading east: screen up points to world -x
    camera = &o.AddComponent<Camera>();
    // The size is half the visible height, so 1920 pixels cover 1920 units.
    camera->orthographicSize = 960;  // one world unit a pixel on the 1080x1920 screen
  });
  EXPECT_EQ(Camera::Main(h.engine()), camera);
  EXPECT_FLOAT_EQ(camera->aspect(), 1080.0f / 1920.0f);
  ExpectNear(camera->ScreenToWorldPoint({540, 960, 0}), {100, 50, -10});
  // 100 pixels above the centre is 100 units along the camera's up, which points to -x here: 100 -
  // 100 = 0.
  ExpectNear(camera->ScreenToWorldPoint({540, 1060, 0}), {0, 50, -10});
  const Vec3 world{123, -45, 0};
  const Vec3 screen = camera->WorldToScreenPoint(world);
  // x and y survive the round trip, but z comes back as the camera's -10 and not the point's 0.
  ExpectNear(camera->ScreenToWorldPoint(screen), {123, -45, -10});
}

// The main camera is whichever running camera is tagged "MainCamera" now, however it got there.
TEST(CameraTest, TheMainCameraFollowsEnablingActivationTagsAndDestroys) {
  EngineHarness h;
  EXPECT_EQ(Camera::Main(h.engine()), nullptr);
  Camera& side = h.engine().CreateObject("Side Camera").AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(h.engine()), nullptr);  // running, but not tagged
  GameObject& eye = h.engine().CreateObject("Main Camera");
  eye.tag = "MainCamera";
  Camera& first = eye.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(h.engine()), &first);

  first.SetEnabled(false);
  EXPECT_EQ(Camera::Main(h.engine()), nullptr);
  first.SetEnabled(true);
  EXPECT_EQ(Camera::Main(h.engine()), &first);
  eye.SetActive(false);
  EXPECT_EQ(Camera::Main(h.engine()), nullptr);
  eye.SetActive(true);
  EXPECT_EQ(Camera::Main(h.engine()), &first);

  eye.tag = "Untagged";
  // The side camera has been running all along, so changing a tag alone must be enough; no enable
  // or disable follows to refresh the choice.
  side.gameObject().tag = "MainCamera";
  EXPECT_EQ(Camera::Main(h.engine()), &side);
  side.gameObject().tag = "Untagged";
  eye.tag = "MainCamera";

  // An object destroyed is there until the frame ends; a camera destroyed by itself is not.
  eye.Destroy();
  EXPECT_EQ(Camera::Main(h.engine()), &first);
  h.Frame();
  EXPECT_EQ(Camera::Main(h.engine()), nullptr);
  side.gameObject().tag = "MainCamera";
  // Unlike the object above, a component goes at once, so the next lookup gives nothing without a
  // frame in between.
  h.engine().Destroy(side);
  EXPECT_EQ(Camera::Main(h.engine()), nullptr);
  GameObject& next = h.engine().CreateObject("Main Camera");
  next.tag = "MainCamera";
  Camera& second = next.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(h.engine()), &second);
  // A frame must not disturb the new camera after the earlier destroys have been dealt with.
  h.Frame();
  EXPECT_EQ(Camera::Main(h.engine()), &second);
}

}  // namespace
}  // namespace pursuit
