// The end of a game in a few lines a player can send to friends: who won and who made the
// catch, how long the chase lasted, how far everyone went, and where to see it again.
#pragma once

#include <string>

#include "protocol/wire_records.h"

namespace pursuit {

// `seconds` is the chase's length; distances use the device's decimal separator. `replayLink`,
// the game's watch link (which shows a game that is over whole, with its replay), ends the
// text unless it is empty.
std::string ResultShareText(const GameData& game, double seconds, char separator,
                            const std::string& replayLink);

}  // namespace pursuit
