/*
 * Builds the string map a game creation sends, laying typed values, the centre and the creator's
 * name over a copy of the defaults.
 */
#include "menu/game_creation.h"

#include "protocol/name_codec.h"
#include "protocol/number_format.h"

namespace pursuit {

StringMap DefaultGameParameters() {
  StringMap p;
  p.Set("paramRevealTime", "60");
  // In minutes, unlike the seconds CreationParameters receives under the same key: 15 here
  // corresponds to 900 sent.
  p.Set("paramMaxGameTime", "15");
  p.Set("paramGameRadius", "500");
  p.Set("paramMaxPlayers", "8");
  p.Set("paramGameMode", "Default");
  p.Set("paramHeadStart", "120");
  p.Set("paramCenterLat", "0");
  p.Set("paramCenterLong", "0");
  p.Set("paramCenterX", "0");
  p.Set("paramCenterY", "0");
  return p;
}

StringMap CreationParameters(const StringMap& defaults, const TypedParameters& typed,
                             GeoPoint centre, Vec2 centreXY, const std::string& nick) {
  StringMap p = defaults;
  // Index i pairs a text with its key, so both arrays must keep one order; an empty text leaves
  // the default standing.
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (!typed[i].empty())
      p.Set(kTypedParameterKeys[i], typed[i]);
  }
  p.Set("paramCenterLat", FormatGeneral(centre.latitude, 15));
  p.Set("paramCenterLong", FormatGeneral(centre.longitude, 15));
  p.Set("paramCenterX", FormatPosition(centreXY.x));
  p.Set("paramCenterY", FormatPosition(centreXY.y));
  p.Set("paramCreatedBy", Base64Encode(nick));
  return p;
}

}  // namespace pursuit
