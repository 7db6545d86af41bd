// Whether a tile lies near a game's play area: the only tiles fetched from an upstream service,
// so that a stranger cannot spend the operator's quota on the whole world.
#pragma once

#include <vector>

#include "store/store_records.h"
#include "tiles/tile_address.h"

namespace pursuit {

// How far past its circle a game's map may be looked at: a phone zoomed out to the widest view
// sees about one and a half radii round itself, and a player may stand at the circle's edge or
// a little beyond it.
double PlayAreaReach(const PlayArea& area);

// True when some part of the tile is within reach of some area's centre.
bool NearAnyPlayArea(const TileAddress& tile, const std::vector<PlayArea>& areas);

}  // namespace pursuit
