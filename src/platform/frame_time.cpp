/*
 * Supplies elapsed seconds from the steady clock, which wall-clock corrections cannot move, and
 * UTC from the system clock, or derives both from one counter advanced by hand.
 */
#include "platform/frame_time.h"

namespace pursuit {

SystemClock::SystemClock() : start_(std::chrono::steady_clock::now()) {}

double SystemClock::RealSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

UtcInstant SystemClock::UtcNow() const {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

SimulatedClock::SimulatedClock(UtcInstant start) : start_(start) {}

void SimulatedClock::Advance(double seconds) {
  seconds_ += seconds;
}

UtcInstant SimulatedClock::UtcNow() const {
  // The cast drops fractions of a microsecond: 1.5 s adds 1500000.
  return start_ + std::chrono::microseconds(static_cast<std::int64_t>(seconds_ * 1e6));
}

}  // namespace pursuit
