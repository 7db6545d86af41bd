/*
 * Decides what has happened in a game from its rows and a given instant. DeathTime derives a
 * player's death from stored times, CatchCounts and OutcomeAt build on it, and ApplyReport stores
 * the deaths that a new report would otherwise hide. No clock is read, so asking late finds the
 * same past instants as asking on time. Nothing is written to the store: the caller gets a value
 * or an altered copy of a row.
 */
#include "rules/game_rules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "rules/geo_distance.h"

namespace pursuit {
namespace {

GeoPoint PositionOf(const PlayerRow& p) {
  return {p.latitude, p.longitude};
}
GeoPoint CentreOf(const GameRow& g) {
  return {g.settings.centerLat, g.settings.centerLong};
}

void KeepEarliest(std::optional<UtcInstant>& earliest, UtcInstant candidate) {
  if (!earliest || candidate < *earliest)
    earliest = candidate;
}

const PlayerRow* FindPlayer(const std::vector<PlayerRow>& players, const std::string& id) {
  for (const auto& p : players)
    if (p.playerId == id)
      return &p;
  return nullptr;
}

const PlayerRow* FindOutlaw(const std::vector<PlayerRow>& players) {
  for (const auto& p : players)
    if (p.isOutlaw)
      return &p;
  return nullptr;
}

}  // namespace

double Seconds(UtcInstant from, UtcInstant to) {
  return std::chrono::duration<double>(to - from).count();
}

// Rounds to the nearest microsecond. `seconds` may be negative: After(t, -60) is one minute before
// t.
UtcInstant After(UtcInstant from, double seconds) {
  return from + std::chrono::microseconds(std::llround(seconds * 1e6));
}

// Without a start this counts from the epoch, so the rules below check startedAt before they use
// it.
UtcInstant HuntBegins(const GameRow& game) {
  return After(game.startedAt.value_or(UtcInstant{}), game.settings.headStart);
}

UtcInstant GameTimeEnds(const GameRow& game) {
  return After(game.startedAt.value_or(UtcInstant{}), game.settings.maxGameTime);
}

// A player who has not reported yet counts as inside, and so does one exactly on the radius.
bool OutOfBounds(const GameRow& game, const PlayerRow& player) {
  return player.reportedAt &&
         GeoDistance(CentreOf(game), PositionOf(player)) > game.settings.radius;
}

std::optional<UtcInstant> DeathTime(const GameRow& game, const PlayerRow& player, UtcInstant now,
                                    const RuleSettings& rules) {
  if (!game.startedAt)
    return std::nullopt;
  // What happens after the end of a game changes nobody's fate in it.
  const UtcInstant limit = game.endedAt ? std::min(now, *game.endedAt) : now;
  // The earliest cause within the limit wins: with a stored death at 90 s and an outside time that
  // ran out at 80 s, the answer is 80 s.
  std::optional<UtcInstant> death;
  if (player.deadAt && *player.deadAt <= limit)
    KeepEarliest(death, *player.deadAt);
  if (player.outOfBoundsSince) {
    const UtcInstant t = After(*player.outOfBoundsSince, rules.deathAfterOutside);
    if (t <= limit)
      KeepEarliest(death, t);
  }
  // Silence counts from the start at the earliest, or a last report made long before, in the
  // lobby, would kill the player at once.
  const UtcInstant heard = std::max(player.reportedAt.value_or(*game.startedAt), *game.startedAt);
  const UtcInstant silentDeath = After(heard, rules.silentAfter);
  if (silentDeath <= limit)
    KeepEarliest(death, silentDeath);
  return death;
}

// The order matters: silence is judged by the old reportedAt and speed by the old position, and
// both are overwritten before the bounds and the bombs are checked at the new place.
PlayerRow ApplyReport(const GameRow& game, PlayerRow player, const Report& report, UtcInstant now,
                      const std::vector<ItemRow>& items, const RuleSettings& rules) {
  const bool playing =
      game.status == GameStatus::playing && game.startedAt && now >= *game.startedAt;
  if (playing && !player.deadAt) {
    const UtcInstant heard = std::max(player.reportedAt.value_or(*game.startedAt), *game.startedAt);
    // This report is about to replace the time from which silence is measured, so a silence that
    // ran out must be stored now. With silentAfter 60, a last report at 100 s and this one at 170
    // s, deadAt becomes 160 s.
    if (Seconds(heard, now) > rules.silentAfter)
      player.deadAt = After(heard, rules.silentAfter);
  }

  const GeoPoint to{report.latitude, report.longitude};
  if (player.reportedAt) {
    const double dt = Seconds(*player.reportedAt, now);
    // Two reports at the same instant would divide by zero; the speed then stays as it was.
    if (dt > 0) {
      const GeoStep step = GeoOffset(PositionOf(player), to);
      player.speedDirX = step.east / dt;
      player.speedDirY = step.north / dt;
      player.speed = std::hypot(player.speedDirX, player.speedDirY);
      // Standing still keeps the last heading, so a marker does not snap to north.
      if (step.east != 0 || step.north != 0)
        player.direction = Heading(step);
      player.speedDirCalcTime = now;
    }
  }
  player.x = report.x;
  player.y = report.y;
  player.latitude = report.latitude;
  player.longitude = report.longitude;
  player.reportedAt = now;

  if (!playing) {
    player.outOfBoundsSince.reset();
    return player;
  }
  if (OutOfBounds(game, player)) {
    // Later reports from outside must not restart the allowed time.
    if (!player.outOfBoundsSince)
      player.outOfBoundsSince = now;
  } else if (player.outOfBoundsSince) {
    // Coming back clears the time outside, so a limit that has already run out is turned into a
    // stored death first.
    const UtcInstant death = After(*player.outOfBoundsSince, rules.deathAfterOutside);
    if (!player.deadAt && death <= now)
      player.deadAt = death;
    player.outOfBoundsSince.reset();
  }
  if (!player.isOutlaw && !player.deadAt) {
    for (const auto& item : items) {
      if (StateOfBomb(item, now, rules) == BombState::armed &&
          GeoDistance({item.latitude, item.longitude}, to) <= rules.bombRadius) {
        player.deadAt = now;
        break;
      }
    }
  }
  return player;
}

// A state includes its first instant but not its last. Activated at 100 s, with a delay of 10 and
// 30 armed, a bomb counts down until 110, is armed from 110 to just before 140, and is spent from
// 140.
BombState StateOfBomb(const ItemRow& item, UtcInstant now, const RuleSettings& rules) {
  if (!item.activatedAt)
    return now < item.dueAt ? BombState::notYetDue : BombState::held;
  const UtcInstant armed = After(*item.activatedAt, rules.bombArmDelay);
  if (now < armed)
    return BombState::countingDown;
  if (now < After(armed, rules.bombArmedFor))
    return BombState::armed;
  return BombState::spent;
}

bool CatchCounts(const GameRow& game, const std::vector<PlayerRow>& players,
                 const std::string& catcherId, UtcInstant now, const RuleSettings& rules) {
  if (game.status != GameStatus::playing || !game.startedAt || !game.winnerTeam.empty())
    return false;
  if (now < HuntBegins(game) || now >= GameTimeEnds(game))
    return false;
  const PlayerRow* catcher = FindPlayer(players, catcherId);
  const PlayerRow* outlaw = FindOutlaw(players);
  if (!catcher || !outlaw || catcher->isOutlaw)
    return false;
  if (DeathTime(game, *catcher, now, rules) || DeathTime(game, *outlaw, now, rules))
    return false;
  for (const PlayerRow* p : {catcher, outlaw}) {
    if (!p->reportedAt || Seconds(*p->reportedAt, now) > rules.catchFreshness)
      return false;
  }
  return GeoDistance(PositionOf(*catcher), PositionOf(*outlaw)) <= rules.catchDistance;
}

std::optional<Outcome> OutcomeAt(const GameRow& game, const std::vector<PlayerRow>& players,
                                 UtcInstant now, const RuleSettings& rules) {
  if (!game.startedAt)
    return std::nullopt;
  if (!game.winnerTeam.empty())
    return Outcome{game.winnerTeam, game.winnerPlayer, game.endedAt.value_or(now)};
  std::optional<Outcome> first;
  // The strict comparison gives a tie to the cause considered first: if the time runs out at the
  // instant the Outlaw dies, the Outlaw wins.
  const auto consider = [&](const char* team, UtcInstant at) {
    if (at <= now && (!first || at < first->at))
      first = Outcome{team, "", at};
  };
  consider(kOutlawTeam, GameTimeEnds(game));
  if (const PlayerRow* outlaw = FindOutlaw(players)) {
    if (auto death = DeathTime(game, *outlaw, now, rules))
      consider(kBountyHunterTeam, *death);
  }
  // The hunters lose when their last one dies, so the latest death counts: 50 s and 80 s give 80
  // s. One living hunter is enough to stop looking.
  std::optional<UtcInstant> lastHunterDeath;
  bool anyHunter = false;
  bool allDead = true;
  for (const auto& p : players) {
    if (p.isOutlaw)
      continue;
    anyHunter = true;
    const auto death = DeathTime(game, p, now, rules);
    if (!death) {
      allDead = false;
      break;
    }
    lastHunterDeath = std::max(lastHunterDeath.value_or(*death), *death);
  }
  // With no hunter at all, allDead is still true and lastHunterDeath is empty, hence the extra
  // flag.
  if (anyHunter && allDead)
    consider(kOutlawTeam, *lastHunterDeath);
  return first;
}

// Expects a decided game: any winner other than the Outlaw's team counts as a win for the hunters.
StatsRow StatsOfGame(const GameRow& game, const PlayerRow& player) {
  StatsRow s;
  const bool outlawWon = game.winnerTeam == kOutlawTeam;
  if (player.isOutlaw) {
    s.playedOutlaw = 1;
    s.wonOutlaw = outlawWon ? 1 : 0;
  } else {
    s.playedBountyHunter = 1;
    s.wonBountyHunter = outlawWon ? 0 : 1;
  }
  s.metersTraveled = player.traceLength;
  return s;
}

std::optional<int> FreeColorIndex(const std::vector<PlayerRow>& players) {
  // With 0, 1 and 3 taken, the answer is 2.
  for (int i = 0; i < 8; ++i) {
    if (std::none_of(players.begin(), players.end(),
                     [i](const PlayerRow& p) { return p.colorIndex == i; }))
      return i;
  }
  return std::nullopt;
}

}  // namespace pursuit
