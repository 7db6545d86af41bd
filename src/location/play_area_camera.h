// The watcher's map camera: the whole play area in view, north up, on a screen of any shape
// (a phone upright or a big screen on its side). Nobody's marker is followed.
#pragma once

#include "platform/camera.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"

namespace pursuit {

class PlayAreaCamera : public Component {
 public:
  Handle<Camera> camera;
  // The play-area circle: its position is the centre, its scale the diameter in world units.
  Handle<GameObject> area;
  // The circle's diameter and this much more fit the shorter side of the view.
  float margin = 1.1f;

 protected:
  void LateUpdate() override;
};

}  // namespace pursuit
