// The game scene's controller. Its class-wide fields carry the player, the game's start and its
// parameters to every component of the game scene, and are set by the lobby before the scene
// loads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/frame_time.h"
#include "protocol/date_time.h"
#include "protocol/string_map.h"

namespace pursuit {

class ClientScript : public Component {
 public:
  // Kept for the whole program run (main thread only).
  static inline bool mapNeedsCentering = true;
  static inline float mapZoom = 14;
  static inline std::optional<std::string> ID;
  static inline UtcInstant startTime = kEarliestDateTime;
  static inline std::optional<StringMap> parameters;
  static inline std::int32_t itemCount = 0;
};

}  // namespace pursuit
