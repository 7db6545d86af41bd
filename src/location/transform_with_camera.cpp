/*
 * Copies the chosen parts of the main camera's transform onto this object in the late update, and
 * looks the camera up again whenever the handle is empty.
 */
#include "location/transform_with_camera.h"

#include "platform/engine.h"

namespace pursuit {

void TransformWithCamera::LoadFinished() {
  camera = Camera::Main(engine());
}

void TransformWithCamera::LateUpdate() {
  if (!camera)
    camera = Camera::Main(engine());
  if (!camera)
    return;
  const Transform& eye = camera->transform();
  if (position)
    transform().SetPosition(eye.position());
  if (rotation)
    transform().SetRotation(eye.rotation());
  if (scale) {
    const float s = camera->orthographicSize;
    transform().localScale = {s, s, 1};
  }
}

}  // namespace pursuit
