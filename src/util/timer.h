// A stopwatch on one of four clocks, ticked by the frame-event hub while it runs.
#pragma once

#include <cstdint>
#include <memory>

#include "util/action_list.h"

namespace pursuit {

class Engine;

// A timer subscribes its tick when it is made and takes it out again when it is destroyed, so
// a timer lives, and is ticked, exactly as long as its owner keeps it.
class Timer {
 public:
  enum class TimeType : std::int32_t {
    DeltaTime = 0,               // each frame, game time
    UnscaledDeltaTime = 1,       // each frame, real time
    FixedDeltaTime = 2,          // each fixed step, game time
    FixedUnscaledDeltaTime = 3,  // each fixed step, real time
  };

  // Stopped, at 0, on the clocks of `engine`, which must outlive it. A type outside the four
  // subscribes nothing and never advances.
  Timer(Engine& engine, TimeType timeType);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  virtual ~Timer();

  // The current duration of the clock, in seconds; throws "Unimplemented TimeType" for a type
  // outside the four.
  static float TimeChange(const Engine& engine, TimeType timeType);

  // Adds the clock's duration while running.
  virtual void Tick();
  void Start() { running = true; }
  void Stop() { running = false; }

  float elapsedSeconds = 0;

 private:
  ActionList* Subscription() const;

  Engine& engine_;
  TimeType timeType;
  bool running = false;
  Action tick_;
  // The tick reaches the timer through this, so a tick still queued in a dispatch under way
  // when the timer goes does nothing.
  std::shared_ptr<Timer*> self_;
};

}  // namespace pursuit
