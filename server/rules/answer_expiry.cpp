#include "rules/answer_expiry.h"

#include <algorithm>

#include "protocol/date_time.h"
#include "rules/game_rules.h"

namespace pursuit {
namespace {

// Keeps `at` when it lies after `now` and before what was found so far.
void Consider(UtcInstant& earliest, UtcInstant at, UtcInstant now) {
  if (at > now && at < earliest)
    earliest = at;
}

// The instants at which DeathTime turns for a player still alive at `now`: each of its
// candidates, as long as it lies before the game's end.
void ConsiderDeath(UtcInstant& earliest, const GameRow& game, const PlayerRow& player,
                   UtcInstant now, const RuleSettings& rules) {
  if (!game.startedAt || DeathTime(game, player, now, rules))
    return;
  const auto consider = [&](UtcInstant at) {
    if (!game.endedAt || at <= *game.endedAt)
      Consider(earliest, at, now);
  };
  if (player.deadAt)
    consider(*player.deadAt);
  if (player.outOfBoundsSince)
    consider(After(*player.outOfBoundsSince, rules.deathAfterOutside));
  const UtcInstant heard = std::max(player.reportedAt.value_or(*game.startedAt), *game.startedAt);
  consider(After(heard, rules.silentAfter));
}

// The game's own end by time: its length while it is played, the expiry of its lobby.
void ConsiderGameEnd(UtcInstant& earliest, const GameRow& game, UtcInstant now,
                     const RuleSettings& rules) {
  if (game.status == GameStatus::playing && game.startedAt)
    Consider(earliest, GameTimeEnds(game), now);
  if (game.status == GameStatus::lobby)
    Consider(earliest, After(game.createdAt, rules.lobbyExpiry), now);
}

}  // namespace

UtcInstant PlayerDataChangesAt(const GameState& state, UtcInstant now, const RuleSettings& rules) {
  UtcInstant earliest = kLatestDateTime;
  ConsiderGameEnd(earliest, state.game, now, rules);
  for (const auto& p : state.players)
    ConsiderDeath(earliest, state.game, p, now, rules);
  return earliest;
}

UtcInstant ItemsChangeAt(const GameState& state, UtcInstant now, const RuleSettings& rules) {
  // The held bombs go from the list with the end of the game, which a write records first.
  UtcInstant earliest = kLatestDateTime;
  for (const auto& item : state.items) {
    if (!item.activatedAt) {
      Consider(earliest, item.dueAt, now);
      continue;
    }
    const UtcInstant armed = After(*item.activatedAt, rules.bombArmDelay);
    Consider(earliest, After(armed, rules.bombArmedFor), now);
  }
  return earliest;
}

}  // namespace pursuit
