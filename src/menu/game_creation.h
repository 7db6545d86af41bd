// A new game's parameters: the defaults the create screen starts from, and what the creation
// sends once the player has typed theirs.
#pragma once

#include <array>
#include <string>

#include "platform/map_view.h"
#include "platform/vector_math.h"
#include "protocol/string_map.h"

namespace pursuit {

// The create screen takes the game length in minutes; the backend takes seconds.
inline constexpr float kSecondsPerGameMinute = 60;

// The parameters the player types, in the create screen's order.
inline constexpr std::array<const char*, 4> kTypedParameterKeys{
    "paramRevealTime", "paramMaxGameTime", "paramGameRadius", "paramHeadStart"};

StringMap DefaultGameParameters();

// What the player typed, by kTypedParameterKeys; the game length already in seconds, as sent.
using TypedParameters = std::array<std::string, kTypedParameterKeys.size()>;

// The defaults with every typed value that is not empty, the game's centre (its latitude and
// longitude as the menu last knew them, its plane position as of now) and the creator's name
// in Base64.
StringMap CreationParameters(const StringMap& defaults, const TypedParameters& typed,
                             GeoPoint centre, Vec2 centreXY, const std::string& nick);

}  // namespace pursuit
