/*
 * Composes the text on a nearby game's button and turns a geographic centre into the whole-metre
 * position the nearby query takes.
 */
#include "menu/game_joining.h"

#include <chrono>
#include <cmath>

#include "location/gps.h"
#include "menu/game_lobby.h"
#include "protocol/date_time.h"
#include "protocol/name_codec.h"
#include "protocol/number_format.h"

namespace pursuit {

std::string NearbyGameLabel(const GameDto& game, UtcInstant now, char decimalSeparator) {
  std::string label;
  const std::string owner = game.createdByName.value_or("");
  if (!owner.empty())
    label += Base64Decode(owner) + "'s Game\n";
  std::string minutes = "?";
  // A missing or unreadable creation time leaves the question mark in place.
  if (const auto created = ParseGameClock(game.created.value_or(""))) {
    const auto age = now - *created;
    // The cast drops the started minute, so an age of 119 seconds reads as 1.
    minutes = std::to_string(std::chrono::duration_cast<std::chrono::minutes>(age).count());
  }
  label += "Created " + minutes + " minutes ago\n";
  label += "Distance to center " + FormatGeneral(game.dist, 15, decimalSeparator) + " m\n";
  label += GameStatusText(game.gameStatus);
  return label;
}

NearbyQuery NearbyQueryAt(GeoPoint centre) {
  const Vec2 xy =
      GPS::ToXY(static_cast<float>(centre.latitude), static_cast<float>(centre.longitude));
  // Rounding goes towards positive infinity on both sides of zero: 12.1 becomes 13 and -12.9
  // becomes -12.
  return {static_cast<std::int64_t>(std::ceil(xy.x)), static_cast<std::int64_t>(std::ceil(xy.y))};
}

}  // namespace pursuit
