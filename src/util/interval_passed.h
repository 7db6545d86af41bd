// The poll-period test: true on exactly one frame per period, counted from program start on
// the real clock.
#pragma once

#include <cmath>

#include "platform/frame_time.h"

namespace pursuit {

// True when floor(t / period) > floor((t - d) / period), with t the real time since program
// start and d the real duration of the previous frame. A stall over several periods yields one
// true frame. A period that is not positive never passes.
inline bool IntervalPassed(double period, const Time& time) {
  if (!(period > 0))
    return false;
  const double t = time.unscaledTime;
  const double d = time.unscaledDeltaTime;
  return std::floor(t / period) > std::floor((t - d) / period);
}

}  // namespace pursuit
