// The game's rules as pure functions of what is stored and the time asked about: who is out
// of bounds or dead, whether a catch counts, what a bomb does, who has won. Nothing here keeps
// state, so every server instance, and a restarted one, judges the same.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/rule_settings.h"
#include "store/store_records.h"

namespace pursuit {

inline constexpr const char* kOutlawTeam = "outlaw";
inline constexpr const char* kBountyHunterTeam = "bountyHunters";

double Seconds(UtcInstant from, UtcInstant to);
UtcInstant After(UtcInstant from, double seconds);

// The end of the head start: the start plus "paramHeadStart".
UtcInstant HuntBegins(const GameRow& game);
UtcInstant GameTimeEnds(const GameRow& game);

// Whether the player's last reported position lies outside the play area.
bool OutOfBounds(const GameRow& game, const PlayerRow& player);

// When the player is dead, as far as `now` shows: a stored death, or the end of the allowed
// time outside the play area, or of the allowed silence during the game. None: alive at now.
std::optional<UtcInstant> DeathTime(const GameRow& game, const PlayerRow& player, UtcInstant now,
                                    const RuleSettings& rules);

// The report of a player at `now`, folded into the stored row: position, speed and direction
// from the previous report, the time outside and the deaths that only a report can notice
// (silence that ended, time outside that ended, an armed bomb). Paths are the caller's.
struct Report {
  double x = 0;
  double y = 0;
  double latitude = 0;
  double longitude = 0;
};
PlayerRow ApplyReport(const GameRow& game, PlayerRow player, const Report& report, UtcInstant now,
                      const std::vector<ItemRow>& items, const RuleSettings& rules);

// A bomb's life: held by its owner from dueAt, counting down from its activation, armed
// (deadly) for bombArmedFor seconds, then spent and no longer listed.
enum class BombState { notYetDue, held, countingDown, armed, spent };
BombState StateOfBomb(const ItemRow& item, UtcInstant now, const RuleSettings& rules);

// The catch attempt of `catcherId` at `now`: a living Bounty Hunter of a game being played,
// after the head start, within catchDistance of the living Outlaw, both positions fresh.
bool CatchCounts(const GameRow& game, const std::vector<PlayerRow>& players,
                 const std::string& catcherId, UtcInstant now, const RuleSettings& rules);

// How a game being played has ended by `now`, if it has: the first of the end of the game
// time (the Outlaw wins), the Outlaw's death (the hunters win) and the death of the last
// hunter (the Outlaw wins). A stored winner (a catch) stands as it is.
struct Outcome {
  std::string team;
  std::string player;  // Base64 name of the catcher, or ""
  UtcInstant at{};
};
std::optional<Outcome> OutcomeAt(const GameRow& game, const std::vector<PlayerRow>& players,
                                 UtcInstant now, const RuleSettings& rules);

// What one finished game adds to one player's statistics.
StatsRow StatsOfGame(const GameRow& game, const PlayerRow& player);

// The lowest colour index 0-7 no player holds; none when all eight are taken.
std::optional<int> FreeColorIndex(const std::vector<PlayerRow>& players);

}  // namespace pursuit
