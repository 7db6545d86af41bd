/*
 * Applies a two-finger pinch to the camera's orthographic size in each late update, then moves the
 * camera and border onto the target. Pinches go through SetZoom, which clamps the size and resizes
 * the border in one step, so the two stay matched. The game's radius text changes only zoomMax;
 * the current size meets the new limit at the next SetZoom.
 */
#include "location/camera_controller.h"

#include <locale>
#include <sstream>
#include <stdexcept>

#include "platform/engine.h"

namespace pursuit {
namespace {

constexpr float kCameraDistance = 10;

}  // namespace

float CameraController::Zoom() const {
  if (!camera)
    throw std::runtime_error("CameraController has no camera; give it one in the scene");
  return camera->orthographicSize;
}

void CameraController::SetZoom(float size) {
  if (!camera)
    throw std::runtime_error("CameraController has no camera; give it one in the scene");
  const float s = size < zoomMin ? zoomMin : (size > zoomMax ? zoomMax : size);
  camera->orthographicSize = s;
  SizeBorder();
}

void CameraController::SizeBorder() {
  if (GPSBorder && camera) {
    const float s = camera->orthographicSize;
    // The orthographic size is half the view's height: size 5 at aspect 0.5 gives a border 5 wide
    // and 10 high.
    GPSBorder->transform().localScale = {2 * s * camera->aspect(), 2 * s, 1};
  }
}

void CameraController::Start() {
  SizeBorder();
}

float CameraController::ZoomMultiplier() const {
  const float height = engine().screenSize().y;
  if (height <= 0)
    throw std::runtime_error("the screen has no height");
  // Size 5 on a screen 2000 pixels high gives 10 / 2000 = 0.005.
  return 2 * Zoom() / height;
}

void CameraController::SetGameRadius(const std::string& radiusText) {
  log().Info(radiusText);
  // A decimal number with a point, whatever the device's number format.
  std::istringstream in(radiusText);
  in.imbue(std::locale::classic());
  double radius = 0;
  in >> radius;
  // Only white space may follow the number: "500 " passes, "500m" is refused as a whole.
  if (in.fail() || !(in >> std::ws).eof()) {
    log().Warning("paramGameRadius '" + radiusText + "' is not a number; zoomMax stays " +
                  std::to_string(zoomMax));
    return;
  }
  zoomMax = static_cast<float>(radius) * 1.5f;
}

void CameraController::LateUpdate() {
  // The two steps fail on their own: a broken pinch still lets the camera follow.
  try {
    Pinch();
  } catch (const std::exception& e) {
    log().Error(std::string("Exception in touch section: ") + e.what());
  }
  if (!target)
    return;
  try {
    Follow();
  } catch (const std::exception& e) {
    log().Error(std::string("Exception in target section: ") + e.what());
  }
}

void CameraController::Pinch() {
  const auto& touches = engine().touches();
  if (touches.size() != 2)
    return;
  const Touch& t0 = touches.at(0);
  const Touch& t1 = touches.at(1);
  // Taking off each finger's delta gives its place one frame earlier. Fingers moving apart make
  // before - now negative, so the size shrinks and the map looks nearer.
  const float before =
      ((t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition)).Length();
  const float now = (t0.position - t1.position).Length();
  SetZoom(Zoom() + (before - now) * ZoomMultiplier());
}

void CameraController::Follow() {
  if (!camera) {
    log().Error("camera was null. WHY IS THIS HAPPENING???");
    throw std::runtime_error("no camera to move");
  }
  const Transform& t = target->transform();
  const Vec3 at = t.position();
  // The offset is along the world's z axis and is not turned with the target.
  camera->transform().SetPosition(at + Vec3{0, 0, -kCameraDistance});
  camera->transform().SetRotation(t.rotation());
  if (GPSBorder) {
    GPSBorder->transform().SetPosition(at);
    GPSBorder->transform().SetRotation(t.rotation());
  }
}

}  // namespace pursuit
