#include "tiles/play_area_reach.h"

#include <algorithm>

#include "rules/geo_distance.h"

namespace pursuit {

double PlayAreaReach(const PlayArea& area) {
  return 3 * area.radius + 500;
}

bool NearAnyPlayArea(const TileAddress& tile, const std::vector<PlayArea>& areas) {
  const TileBounds b = BoundsOf(tile);
  for (const PlayArea& area : areas) {
    // The tile's point nearest the centre (longitudes compared without wrapping: play areas are
    // far smaller than the gap at the date line that this could misjudge).
    const GeoPoint nearest{std::clamp(area.latitude, b.south, b.north),
                           std::clamp(area.longitude, b.west, b.east)};
    if (GeoDistance({area.latitude, area.longitude}, nearest) <= PlayAreaReach(area))
      return true;
  }
  return false;
}

}  // namespace pursuit
