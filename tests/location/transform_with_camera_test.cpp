/*
 * Checks a component that copies position, rotation and size from the main camera to its own
 * object, each under its own flag. The tests build cameras tagged MainCamera, run frames and
 * compare the transform with the camera's values. They also pin down which camera is taken when
 * there is none yet, when several exist and when the followed one is destroyed.
 */
#include "location/transform_with_camera.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace pursuit {
namespace {

TEST(TransformWithCameraTest, CopiesWhatItsFlagsSay) {
  struct Case {
    bool position, rotation, scale;
  };
  // One flag at a time shows that each copies only its own part; the last row shows that they do
  // not disturb one another.
  const Case cases[] = {
      {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position << c.rotation << c.scale);
    testing::EngineHarness h;
    TransformWithCamera* copier = nullptr;
    h.LoadScene("Game", [&](Scene& s) {
      GameObject& eye = s.CreateRoot("Main Camera");
      eye.tag = "MainCamera";
      eye.transform().localPosition = {5, 6, -10};
      eye.transform().localRotation = 45;
      eye.AddComponent<Camera>().orthographicSize = 7;
      GameObject& parent = s.CreateRoot("MapWorld");
      // The parent is off the origin so that world and local position differ. With the flag the
      // overlay must reach the camera's world position; without it, it stays on its parent at 1,
      // 1, 0.
      parent.transform().localPosition = {1, 1, 0};
      copier = &parent.AddChild("Overlay").AddComponent<TransformWithCamera>();
      copier->position = c.position;
      copier->rotation = c.rotation;
      copier->scale = c.scale;
    });
    h.Frame();
    const Transform& t = copier->transform();
    EXPECT_EQ(t.position(), (c.position ? Vec3{5, 6, -10} : Vec3{1, 1, 0}));
    EXPECT_FLOAT_EQ(t.rotation(), c.rotation ? 45 : 0);
    // The orthographic size becomes the x and y scale, here 7, while z stays 1.
    EXPECT_EQ(t.localScale, (c.scale ? Vec3{7, 7, 1} : Vec3{1, 1, 1}));
  }
}

TEST(TransformWithCameraTest, TakesTheMainCameraWhenLoadingEnds) {
  testing::EngineHarness h;
  TransformWithCamera& copier =
      h.engine().CreateObject("Overlay").AddComponent<TransformWithCamera>();
  copier.scale = true;
  h.Frame();
  EXPECT_EQ(copier.camera, nullptr);  // none yet: nothing moves
  EXPECT_EQ(copier.transform().localScale, (Vec3{1, 1, 1}));

  // Made before the main camera and left without its tag, so taking the first camera found would
  // give the wrong one.
  h.engine().CreateObject("Side Camera").AddComponent<Camera>();
  GameObject& main = h.engine().CreateObject("Main Camera");
  main.tag = "MainCamera";
  Camera& camera = main.AddComponent<Camera>();
  camera.orthographicSize = 3;
  h.Frame();
  static_cast<IReactAfterLoad&>(copier).LoadFinished();
  EXPECT_EQ(copier.camera, &camera);
  h.Frame();
  EXPECT_EQ(copier.transform().localScale, (Vec3{3, 3, 1}));
}

// Markers come and go all game: one made after the main camera was replaced follows the new one,
// and one whose camera was destroyed takes the new one too.
TEST(TransformWithCameraTest, FollowsTheCameraThatIsMainWhenItLooks) {
  testing::EngineHarness h;
  auto makeCamera = [&h](float size) -> Camera& {
    GameObject& eye = h.engine().CreateObject("Main Camera");
    eye.tag = "MainCamera";
    Camera& camera = eye.AddComponent<Camera>();
    camera.orthographicSize = size;
    return camera;
  };
  auto makeMarker = [&h] {
    TransformWithCamera& copier =
        h.engine().CreateObject("Label").AddComponent<TransformWithCamera>();
    copier.scale = true;
    return Handle<TransformWithCamera>(copier);
  };
  Camera& first = makeCamera(3);
  const Handle<TransformWithCamera> early = makeMarker();
  h.Frame();
  EXPECT_EQ(early->transform().localScale, (Vec3{3, 3, 1}));

  first.gameObject().Destroy();
  // A frame passes with no main camera at all, so the early marker has to get through that before
  // it can take the second one.
  h.Frame();
  Camera& second = makeCamera(8);
  const Handle<TransformWithCamera> late = makeMarker();
  h.Frame();
  EXPECT_EQ(late->camera, &second);
  EXPECT_EQ(late->transform().localScale, (Vec3{8, 8, 1}));
  // The early marker had followed the first camera at scale 3; with that camera gone it finds the
  // second and goes to 8.
  EXPECT_EQ(early->camera, &second);
  EXPECT_EQ(early->transform().localScale, (Vec3{8, 8, 1}));

  // The camera that is main now, not the one that was made first.
  second.gameObject().tag = "Untagged";
  // The second camera still exists but has lost its tag, so the new marker has to go by the tag.
  Camera& third = makeCamera(5);
  const Handle<TransformWithCamera> latest = makeMarker();
  h.Frame();
  EXPECT_EQ(latest->camera, &third);
  EXPECT_EQ(latest->transform().localScale, (Vec3{5, 5, 1}));
}

}  // namespace
}  // namespace pursuit
