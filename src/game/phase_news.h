// The game's clock as one game-state answer reads it, and what the news line and the countdown's
// title say in each phase: the head start, then the first seconds of the hunt.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/string_map.h"

namespace pursuit {

// Seconds the hunt message stays in reach after the head start.
inline constexpr double kHuntNewsWindow = 10;

// The head start, "paramHeadStart" as a whole number of seconds, or none (also before the
// parameters arrive).
std::optional<std::int32_t> HeadStart(const std::optional<StringMap>& parameters);

struct PhaseNews {
  const char* news;
  float seconds;
  const char* description;  // the countdown's title
};

// At game clock `elapsed` with head start `headStart`: the head start's message, until its
// end; the hunt's, for a hunter or for anyone else, in the window after it unless the game is
// over; none after that.
std::optional<PhaseNews> CountdownNews(double elapsed, std::int32_t headStart, bool gameOver,
                                       bool hunter);

}  // namespace pursuit
