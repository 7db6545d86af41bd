// A function played over time: its argument runs from an offset at a speed, once or repeating,
// measured by the animation's own timer.
#pragma once

#include <concepts>
#include <memory>

#include "util/i_math_function.h"
#include "util/timer.h"

namespace pursuit {

// A value type: copies share the timer (and the function, which never changes). To play again
// from the start, make a new animation; the old one's timer goes with its last copy.
class FunctionAnimation {
 public:
  // The timer runs on the clocks of `engine`.
  template <class F>
  requires std::derived_from<F, IMathFunction> FunctionAnimation(Engine& engine, const F& function,
                                                                 float playedDuration,
                                                                 float playSpeed, float startOffset,
                                                                 bool start, bool repeatPlay)
      : FunctionAnimation(engine, std::make_shared<const F>(function), playedDuration, playSpeed,
                          startOffset, start, repeatPlay) {}

  // The function at the current point of play. Without repeat the argument is held within
  // [offset, offset + duration]; with it, it starts over every duration.
  float Value() const;
  void Play() { timer->Start(); }
  // The value holds until Play.
  void Pause() { timer->Stop(); }

 private:
  FunctionAnimation(Engine& engine, std::shared_ptr<const IMathFunction> function,
                    float playedDuration, float playSpeed, float startOffset, bool start,
                    bool repeatPlay);

  std::shared_ptr<const IMathFunction> func;
  float duration;
  float speed;
  float offset;
  bool repeat;
  std::shared_ptr<Timer> timer;
};

}  // namespace pursuit
