/*
 * Reads the play area's values out of an answer and its parameters. The functions keep no state,
 * so the caller holds the last centre and the answer count.
 */
#include "game/play_area.h"

#include <string>

#include "protocol/number_format.h"

namespace pursuit {

bool CentreMoved(float lastLatitude, float lastLongitude, const GameData& gameData) {
  return lastLatitude != gameData.centerLatitude || lastLongitude != gameData.centerLongitude;
}

std::optional<std::int32_t> GameRadius(const StringMap& parameters) {
  const std::string* radius = parameters.Find("paramGameRadius");
  return radius ? ParseWholeNumber(*radius) : std::nullopt;
}

EdgeWarning EdgeWarningFor(const Player* me, bool gameOver, std::int32_t numberUpdatePlayer) {
  const bool warn = me && me->outOfBounds == 1 && !gameOver;
  // While warning, an even count gives yellow and an odd one red.
  const float green = warn && numberUpdatePlayer % 2 == 0 ? 1.0f : 0.0f;
  return {warn, {1, green, 0, 0.3f}};
}

}  // namespace pursuit
