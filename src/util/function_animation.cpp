/*
 * Plays a function over time by mapping the timer's elapsed seconds to its argument, either
 * wrapping round or holding at the ends. Nothing is stored between calls.
 */
#include "util/function_animation.h"

#include <cmath>
#include <utility>

namespace pursuit {

FunctionAnimation::FunctionAnimation(Engine& engine, std::shared_ptr<const IMathFunction> function,
                                     float playedDuration, float playSpeed, float startOffset,
                                     bool start, bool repeatPlay)
    : func(std::move(function)),
      duration(playedDuration),
      speed(playSpeed),
      offset(startOffset),
      repeat(repeatPlay),
      timer(std::make_shared<Timer>(engine, Timer::TimeType::DeltaTime)) {
  if (start)
    timer->Start();
}

float FunctionAnimation::Value() const {
  // Duration counts after the speed is applied: at speed 2, duration 1 and offset 0, 0.75 seconds
  // give 1.5, which wraps to 0.5 when repeating and otherwise stays at 1.
  const float t = timer->elapsedSeconds * speed;
  float x;
  if (repeat) {
    x = std::fmod(t, duration) + offset;
  } else {
    // Written so that a value that is not a number passes through unchanged.
    x = t + offset;
    if (x < offset) {
      x = offset;
    } else if (x > offset + duration) {
      x = offset + duration;
    }
  }
  return func->Calculate(x);
}

}  // namespace pursuit
