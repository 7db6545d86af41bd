/*
 * Awake saves the designed local position and puts the element at its parent's origin; Update then
 * covers speed times frame time towards it.
 */
#include "game/move_towards_point.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/transform.h"

namespace pursuit {

void MoveTowardsPoint::Awake() {
  point = transform().localPosition;
  transform().localPosition = {};
}

void MoveTowardsPoint::Update() {
  const Vec3 here = transform().localPosition;
  const Vec3 towards = point - here;
  const float dist =
      std::sqrt(towards.x * towards.x + towards.y * towards.y + towards.z * towards.z);
  const float step = speed * static_cast<float>(engine().time().deltaTime);
  if (dist < step) {
    transform().localPosition = point;
    return;
  }
  // At speed 0 a zero distance gets past the snap above, and step / dist would divide by zero.
  if (dist <= 1e-5f)
    return;
  transform().localPosition = here + towards * (step / dist);
}

}  // namespace pursuit
