// The lobby's list of joined players. Its class-wide list and palette also colour the pings of
// the game scene.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/vector_math.h"
#include "protocol/wire_records.h"

namespace pursuit {

class PlayersJoinedScript : public Component {
 public:
  // Kept for the whole program run (main thread only).
  static inline std::vector<PlayerAndColorIndex> players;
  static inline std::vector<Color> playerColors;
};

}  // namespace pursuit
