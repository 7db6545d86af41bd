#include "location/play_area_camera.h"

#include <algorithm>

namespace pursuit {

namespace {

constexpr float kCameraDistance = 10;

}  // namespace

void PlayAreaCamera::LateUpdate() {
  if (!camera || !area)
    return;
  const float radius = area->transform().lossyScale().x * 0.5f;
  const float aspect = camera->aspect();
  if (!(radius > 0) || !(aspect > 0))
    return;
  // The size is half the view's height; on an upright screen the width is the shorter side.
  camera->orthographicSize = radius * margin * std::max(1.0f, 1.0f / aspect);
  const Vec3 centre = area->transform().position();
  camera->transform().SetPosition({centre.x, centre.y, -kCameraDistance});
  camera->transform().SetRotation(0);
}

}  // namespace pursuit
