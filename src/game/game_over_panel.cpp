/*
 * Turns one game-state answer into the end screen's content: a test for the end, the result texts,
 * the distance columns and the path lines. The functions keep no state of their own, so the caller
 * passes in whether the game is already over. Only DrawPaths adds objects to the scene.
 */
#include "game/game_over_panel.h"

#include "game/player_markers.h"
#include "platform/line_renderer.h"
#include "protocol/name_codec.h"
#include "protocol/number_format.h"

namespace pursuit {

bool EndsTheGame(const GameData& gameData, bool gameOver) {
  return gameData.gameWinnerTeam && !gameData.gameWinnerTeam->empty() && !gameOver;
}

GameOverTexts GameOverTextsFor(const GameData& gameData) {
  // A missing team compares unequal too, so everything but "outlaw" reads as a hunters' win.
  if (gameData.gameWinnerTeam == "outlaw")
    return {"Outlaw won! Game ended", "Game won by\nOutlaw", ""};
  if (!gameData.gameWinnerPlayer || gameData.gameWinnerPlayer->empty())
    return {"Bounty Hunters won!", "Game won by\nBounty Hunters", ""};
  const std::string n = Base64Decode(*gameData.gameWinnerPlayer);
  return {"Bounty Hunters won! Found by " + n, "Game won by\nBounty Hunters",
          "Outlaw caught by\n" + n};
}

bool AnyPath(const std::vector<Player>& list) {
  for (const Player& p : list) {
    if (p.trace && !p.trace->empty())
      return true;
  }
  return false;
}

DistanceTable DistanceTableOf(const std::vector<Player>& list, char decimalSeparator) {
  DistanceTable table;
  for (const Player& p : list) {
    // A missing name still adds its line break, which keeps the two columns in step.
    table.names += Base64Decode(p.playerName.value_or("")) + "\n";
    // A length of 1234 gives 1.234, shown as "1.23 km" where the mark is a point.
    table.distances += FormatFixed(p.traceLength / 1000.0, 2, decimalSeparator) + " km\n";
  }
  return table;
}

void DrawPaths(const GameMap& map, const std::vector<Player>& list,
               const std::vector<Color>& colorTable, DebugLog& log) {
  for (const Player& p : list) {
    log.Info("Creating trace for: " + p.id.value_or(""));
    LineRenderer* line = map.Make<LineRenderer>(
        kTraceLineTemplate, log,
        "the \"Trace\" template must hold a LineRenderer and \"MapWorld\" must exist");
    // Lines already made for earlier players stay.
    if (!line)
      return;
    // A player without a path still gets a line object, with no points added.
    if (p.trace) {
      line->positions.reserve(p.trace->size());
      for (const TimeLocation& point : *p.trace)
        line->positions.push_back(map.WorldPosition(point.latitude, point.longitude));
    }
    const Color c = MarkerColor(colorTable, p);
    line->startColor = c;
    line->endColor = c;
  }
}

}  // namespace pursuit
