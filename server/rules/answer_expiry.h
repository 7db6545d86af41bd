// When the polled answers made from one stored state of a game next change by time alone: a
// rule that depends on the time (a death after silentAfter or deathAfterOutside, a bomb's
// life, the game's length, the lobby's expiry) turning at that instant. An answer made at `now`
// is the answer at every instant before it, as long as no write changes the game.
#pragma once

#include "rules/rule_settings.h"
#include "store/store.h"

namespace pursuit {

// The game state's answer (who is dead) and the game's own end: the earliest instant after
// `now` at which either turns. kLatestDateTime when none will.
UtcInstant PlayerDataChangesAt(const GameState& state, UtcInstant now, const RuleSettings& rules);

// The items' answer: which bombs are listed.
UtcInstant ItemsChangeAt(const GameState& state, UtcInstant now, const RuleSettings& rules);

}  // namespace pursuit
