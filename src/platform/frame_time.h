// The clocks the frame loop keeps: game time (scaled), real time (unscaled), fixed step and UTC.
#pragma once

#include <chrono>
#include <cstdint>

#include "protocol/utc_instant.h"

namespace pursuit {

struct Time {
  // Game time: seconds since program start at the beginning of this frame, scaled by timeScale.
  double time = 0;
  double deltaTime = 0;
  // Real time, unaffected by timeScale.
  double unscaledTime = 0;
  double unscaledDeltaTime = 0;
  // Game time of the fixed step being run (during fixed steps) or last run.
  double fixedTime = 0;
  double fixedDeltaTime = 0.02;
  double fixedUnscaledDeltaTime = 0.02;
  // Real seconds since program start when this frame began.
  double realtimeSinceStartup = 0;
  std::int64_t frameCount = 0;
  double timeScale = 1;
  // A frame's game step never exceeds this, so a stall does not make the game jump far.
  double maximumDeltaTime = 1.0 / 3.0;
  UtcInstant utcNow{};
};

// Source of real time and of the UTC clock: the system's, or a simulated one for tests and --fast.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock was created.
  virtual double RealSeconds() const = 0;
  virtual UtcInstant UtcNow() const = 0;
};

class SystemClock final : public Clock {
 public:
  SystemClock();
  double RealSeconds() const override;
  UtcInstant UtcNow() const override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Advances only when told to; starts at a given UTC instant.
class SimulatedClock final : public Clock {
 public:
  explicit SimulatedClock(UtcInstant start);
  void Advance(double seconds);
  double RealSeconds() const override { return seconds_; }
  UtcInstant UtcNow() const override;

 private:
  UtcInstant start_;
  double seconds_ = 0;
};

}  // namespace pursuit
