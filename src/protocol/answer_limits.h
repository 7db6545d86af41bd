// What one answer may bring beyond what the game can show: the elements past a limit are
// skipped without being built. Set from the client configuration's "limits".
#pragma once

#include <cstddef>

namespace pursuit {

struct AnswerLimits {
  std::size_t players = 64;  // GameData.Players and PlayersInGameResponse.playerIds
  std::size_t items = 1000;  // a getItems answer
  std::size_t pings = 1000;  // a getPings answer
  // Every player's path together: 64 players for two hours at one point a second.
  std::size_t pathPoints = 500'000;
  std::size_t parameters = 1000;  // keys of a getParameters answer
};

}  // namespace pursuit
