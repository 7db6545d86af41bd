// The end of a game in a few lines a player can send to friends: who won and who made the
// catch, how long the chase lasted, and how far everyone went.
#pragma once

#include <string>

#include "protocol/wire_records.h"

namespace pursuit {

// `seconds` is the chase's length; distances use the device's decimal separator.
std::string ResultShareText(const GameData& game, double seconds, char separator);

}  // namespace pursuit
