// Lets a display object copy the main camera's position, turn or zoom every frame.
#pragma once

#include "loading/i_react_after_load.h"
#include "platform/camera.h"
#include "platform/component.h"
#include "platform/handle.h"

namespace pursuit {

class TransformWithCamera : public Component, public IReactAfterLoad {
 public:
  bool position = false;
  bool rotation = false;
  // Scale (s, s, 1) with s the camera's orthographic size.
  bool scale = false;
  // The scene's main camera, taken when loading ends or on first need.
  Handle<Camera> camera;

  void LoadFinished() override;

 protected:
  void LateUpdate() override;
};

}  // namespace pursuit
