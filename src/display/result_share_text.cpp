/*
 * Puts the shared text together in a fixed order: the winning side, the length of the chase, a
 * line for each listed player, then the link.
 */
#include "display/result_share_text.h"

#include "display/replay_player.h"
#include "display/results_overview.h"
#include "protocol/name_codec.h"

namespace pursuit {

std::string ResultShareText(const GameData& game, double seconds, char separator,
                            const std::string& replayLink) {
  std::string text;
  // Every other value, an unset one included, reads as a win for the hunters.
  if (game.gameWinnerTeam == std::string_view("outlaw")) {
    text = "The Outlaw won";
  } else {
    text = "The Bounty Hunters won";
    if (game.gameWinnerPlayer && !game.gameWinnerPlayer->empty())
      text += ", the Outlaw caught by " + Base64Decode(*game.gameWinnerPlayer);
  }
  text += ", after " + ReplayClockText(seconds) + ".";
  if (game.Players) {
    for (const Player& p : *game.Players) {
      // A player without a name still gets a line with the distance.
      text += "\n" + Base64Decode(p.playerName.value_or("")) +
              (p.playertype == PlayerType::outlaw ? " (Outlaw): " : ": ") +
              KilometresText(p.traceLength, separator);
    }
  }
  if (!replayLink.empty())
    text += "\nReplay: " + replayLink;
  return text;
}

}  // namespace pursuit
