// Keeps a camera at a fixed height above the map's terrain at the map's centre.
#pragma once

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/map_view.h"

namespace pursuit {

class SetCameraHeight : public Component {
 public:
  // Found in the scene when not given.
  Handle<MapView> _map;
  Handle<Camera> _referenceCamera;
  // Metres above the terrain.
  float _cameraOffset = 100;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace pursuit
