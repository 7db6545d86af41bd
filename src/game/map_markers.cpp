/*
 * Converts a latitude and longitude to a world position through the map view, which may be null.
 */
#include "game/map_markers.h"

#include <stdexcept>

namespace pursuit {

Vec3 GameMap::WorldPosition(float latitude, float longitude) const {
  if (!view)
    throw std::runtime_error("the game scene has no object \"Map\" with a MapView");
  return view->GeoToWorldPosition(latitude, longitude);
}

}  // namespace pursuit
