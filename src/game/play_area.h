// The play area on the game map: when the map must be centred on it again, the border's radius,
// and the border's colour and warning while the local player is outside it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/vector_math.h"
#include "protocol/string_map.h"
#include "protocol/wire_records.h"

namespace pursuit {

// The map is centred again when the answer's centre is not the one it was last centred on.
bool CentreMoved(float lastLatitude, float lastLongitude, const GameData& gameData);

// The play area's radius in metres, "paramGameRadius" as a whole number, or none.
std::optional<std::int32_t> GameRadius(const StringMap& parameters);

inline constexpr const char* kOutOfRadiusNews = "You are out of game radius!";
inline constexpr float kOutOfRadiusNewsSeconds = 5;

// The local player outside the area while the game runs is warned at every answer, and the
// border blinks between red and yellow, one colour per answer (by the answer count's parity);
// otherwise it is a translucent red.
struct EdgeWarning {
  bool warn = false;
  Color border;
};
EdgeWarning EdgeWarningFor(const Player* me, bool gameOver, std::int32_t numberUpdatePlayer);

}  // namespace pursuit
