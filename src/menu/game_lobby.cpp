/*
 * Names numeric game statuses and decides which textual statuses open the game; 1 and 2 do, 0 does
 * not.
 */
#include "menu/game_lobby.h"

namespace pursuit {

std::string GameStatusText(std::int32_t status) {
  switch (status) {
    case 0:
      return "In Lobby";
    case 1:
      return "Playing";
    case 2:
      return "Finished";
    default:
      return "Unknown Status";
  }
}

bool StatusOpensTheGame(const std::string& status) {
  return status == "1" || status == "2";
}

}  // namespace pursuit
