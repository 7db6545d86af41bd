// The end of the game on screen: when an answer ends it, the texts its result gives, the
// distance table and the players' paths on the map.
#pragma once

#include <string>
#include <vector>

#include "game/map_markers.h"
#include "platform/debug_log.h"
#include "platform/vector_math.h"
#include "protocol/wire_records.h"

namespace pursuit {

inline constexpr const char* kTraceLineTemplate = "Trace";
// The result stays on the news line for the rest of any game.
inline constexpr float kGameOverNewsSeconds = 600;

// An answer that names a winning team ends a game that is not over yet.
bool EndsTheGame(const GameData& gameData, bool gameOver);

struct GameOverTexts {
  std::string news;
  std::string winner;     // the panel's winner line
  std::string condition;  // how it was won: the catcher, when the hunters name one
};
GameOverTexts GameOverTextsFor(const GameData& gameData);

// Whether any player's path has a point: an answer without them draws nothing.
bool AnyPath(const std::vector<Player>& list);

// The table's two columns, a line a player: the decoded name, and the distance in km with two
// decimals and the device's decimal mark.
struct DistanceTable {
  std::string names;
  std::string distances;
};
DistanceTable DistanceTableOf(const std::vector<Player>& list, char decimalSeparator);

// One path line a player, in the player's marker colour (`colorTable` by its index). Stops
// (with an error in the log) when the scene cannot make a line.
void DrawPaths(const GameMap& map, const std::vector<Player>& list,
               const std::vector<Color>& colorTable, DebugLog& log);

}  // namespace pursuit
