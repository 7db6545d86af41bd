// The game the server's tests play: four client ids and the parameters of a 900 s game of
// radius 500 m around 47° N 8° E with a 60 s head start.
#pragma once

#include <string>

#include "protocol/string_map.h"
#include "rules/game_parameters.h"

namespace pursuit::testing {

inline const std::string kAnn = "a0000000-0000-4000-8000-000000000001";
inline const std::string kBob = "b0000000-0000-4000-8000-000000000002";
inline const std::string kCid = "c0000000-0000-4000-8000-000000000003";
inline const std::string kDan = "d0000000-0000-4000-8000-000000000004";

// The latitude so many metres north of the centre.
inline double North(double metres) {
  return 47.0 + metres / 111'195.0;
}

inline GameParameters Params() {
  StringMap m;
  const char* const pairs[][2] = {
      {"paramRevealTime", "30"}, {"paramMaxGameTime", "900"},  {"paramGameRadius", "500"},
      {"paramMaxPlayers", "8"},  {"paramGameMode", "Default"}, {"paramHeadStart", "60"},
      {"paramCenterLat", "47"},  {"paramCenterLong", "8"},     {"paramCenterX", "1000"},
      {"paramCenterY", "2000"},  {"paramCreatedBy", "QW5u"}};
  for (const auto& [k, v] : pairs)
    m.Set(k, v);
  return CheckGameParameters(m);
}

}  // namespace pursuit::testing
