// The ranges of the game parameters a creation may carry: what the backend accepts and what the
// create screen lets through, from this one table.
#pragma once

#include <stdexcept>
#include <string_view>

namespace pursuit {

struct ParameterRange {
  std::string_view key;
  double min;
  double max;
};

// In the units sent: seconds, metres, degrees, plane metres.
inline constexpr ParameterRange kGameParameterRanges[] = {
    {"paramRevealTime", 1, 3600},   {"paramMaxGameTime", 1, 86400}, {"paramGameRadius", 10, 100000},
    {"paramMaxPlayers", 1, 8},      {"paramHeadStart", 0, 3600},    {"paramCenterLat", -90, 90},
    {"paramCenterLong", -180, 180}, {"paramCenterX", -1e8, 1e8},    {"paramCenterY", -1e8, 1e8}};

// The range of a numeric parameter. A key the table does not hold is a mistake in the caller.
constexpr const ParameterRange& GameParameterRange(std::string_view key) {
  for (const ParameterRange& r : kGameParameterRanges) {
    if (r.key == key)
      return r;
  }
  throw std::invalid_argument("no range for this game parameter; add it to kGameParameterRanges");
}

}  // namespace pursuit
