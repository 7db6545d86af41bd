// Slides an element from its parent's origin to the place it was designed at, at a steady speed.
#pragma once

#include "platform/component.h"
#include "platform/vector_math.h"

namespace pursuit {

class MoveTowardsPoint : public Component {
 public:
  // World units per second.
  float speed = 1;
  // The designed place relative to the parent, taken when the element wakes.
  Vec3 point{};

 protected:
  void Awake() override;
  void Update() override;
};

}  // namespace pursuit
