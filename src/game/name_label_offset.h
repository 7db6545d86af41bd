// Keeps a marker's label at an offset from the marker that grows with the camera's zoom, so the
// label stays clear of the marker at every zoom level.
#pragma once

#include "location/transform_with_camera.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/vector_math.h"

namespace pursuit {

class NameLabelOffset : public Component {
 public:
  Vec2 offset{};
  // Its camera is the map camera.
  Handle<TransformWithCamera> tfc;

 protected:
  void Update() override;
};

}  // namespace pursuit
