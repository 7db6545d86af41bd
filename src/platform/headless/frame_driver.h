// Runs the engine's frames for the headless runner: paced to real time, or as fast as possible
// on simulated clocks.
#pragma once

#include <chrono>

#include "platform/frame_time.h"

namespace pursuit {

class Engine;

class FrameDriver {
 public:
  // With a simulated clock, each frame first advances it by 1 / fps and nothing sleeps;
  // otherwise frames are spaced 1 / fps apart on the real clock.
  FrameDriver(Engine& engine, int fps, SimulatedClock* simulated);

  void RunFrame();
  // Frames until the engine's real clock has moved on by at least this much.
  void RunFor(double seconds);

 private:
  Engine& engine_;
  double frameSeconds_;
  SimulatedClock* simulated_;
  std::chrono::steady_clock::time_point nextFrame_;
};

}  // namespace pursuit
