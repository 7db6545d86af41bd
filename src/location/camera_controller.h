// The game scene's map camera: follows the player's own marker heading-up, zooms with a
// two-finger pinch within limits and keeps the screen-sized border overlay on the view.
#pragma once

#include <string>

#include "loading/i_react_after_load.h"
#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "util/singleton.h"

namespace pursuit {

class CameraController : public Singleton<CameraController>, public IReactAfterLoad {
 public:
  static constexpr const char* kGameRadiusKey = "paramGameRadius";

  // What the camera follows; the own player marker sets it when it starts.
  Handle<GameObject> target;
  // Kept the size of the view.
  Handle<GameObject> GPSBorder;
  // Orthographic size limits.
  float zoomMin = 0;
  float zoomMax = 5;
  Handle<Camera> camera;

  // The camera's orthographic size. Setting clamps it into the limits and resizes the border.
  float Zoom() const;
  void SetZoom(float size);
  // World units per screen pixel.
  float ZoomMultiplier() const;

  // Result handler of the game's parameters (null: the answer had no record): the largest
  // size becomes one and a half game radii.
  template <class Parameters>
  void SetParameters(const Parameters* parameters) {
    if (!parameters)
      return;
    const auto it = parameters->find(kGameRadiusKey);
    if (it != parameters->end())
      SetGameRadius(it->second);
  }

  void LoadFinished() override {}

 protected:
  // The border takes the view's size from the first frame, not only from the first pinch.
  void Start() override;
  void LateUpdate() override;

 private:
  void SizeBorder();
  void SetGameRadius(const std::string& radiusText);
  void Pinch();
  void Follow();
};

}  // namespace pursuit
