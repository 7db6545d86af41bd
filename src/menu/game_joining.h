// Joining a game: the label of a nearby game on its button, and the plane position the nearby
// query asks around.
#pragma once

#include <cstdint>
#include <string>

#include "platform/frame_time.h"
#include "platform/map_view.h"
#include "protocol/wire_records.h"

namespace pursuit {

// How many nearby games the join screen lists.
inline constexpr std::size_t kListedNearbyGames = 3;

// The creator's name ("… 's Game", when one is given), the game's age in whole minutes ("?" for
// a creation time of another form), the distance with the device's decimal mark, the status.
std::string NearbyGameLabel(const GameDto& game, UtcInstant now, char decimalSeparator);

// The plane position of `centre`, each coordinate rounded up to a whole metre.
struct NearbyQuery {
  std::int64_t x;
  std::int64_t y;
};
NearbyQuery NearbyQueryAt(GeoPoint centre);

}  // namespace pursuit
