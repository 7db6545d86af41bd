/*
 * Converts between a radius in map units and the circle's local scale, using the map's world x
 * scale, which is read afresh on each call.
 */
#include "location/border_script.h"

#include <stdexcept>

namespace pursuit {

float BorderScript::MapScale() const {
  if (!map)
    throw std::runtime_error("BorderScript on '" + gameObject().name +
                             "' has no map; give it the map's object in the scene");
  return map->transform().lossyScale().x;
}

float BorderScript::Radius() const {
  const float m = MapScale();
  // A map scaled to zero gives radius 0 instead of a division by zero.
  return m == 0 ? 0 : transform().localScale.x / m * 0.5f;
}

void BorderScript::SetRadius(float radius) {
  // With map scale 0.01, a radius of 500 gives 0.01 * 500 * 2 = 10 world units.
  const float diameter = MapScale() * radius * 2;
  transform().localScale = {diameter, diameter, 1};
}

}  // namespace pursuit
