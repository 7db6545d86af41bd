#include "location/set_camera_height.h"

#include "platform/scene.h"

namespace pursuit {
namespace {

template <class T>
T* FirstInScene(const Scene& scene) {
  for (const auto& root : scene.roots()) {
    if (T* found = root->GetComponentInChildren<T>(true))
      return found;
  }
  return nullptr;
}

}  // namespace

void SetCameraHeight::Start() {
  if (!_map)
    _map = FirstInScene<MapView>(gameObject().scene());
  if (!_referenceCamera)
    _referenceCamera = FirstInScene<Camera>(gameObject().scene());
}

void SetCameraHeight::Update() {
  if (!_map || !_referenceCamera)
    return;
  // The map lies in the x-y plane and the camera looks along +z, so height above the terrain
  // is distance towards -z.
  Transform& eye = _referenceCamera->transform();
  Vec3 at = eye.position();
  at.z = -(_map->TerrainHeight(_map->centerLatitude(), _map->centerLongitude()) + _cameraOffset);
  eye.SetPosition(at);
}

}  // namespace pursuit
