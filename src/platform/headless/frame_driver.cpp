#include "platform/headless/frame_driver.h"

#include <thread>

#include "platform/engine.h"

namespace pursuit {

FrameDriver::FrameDriver(Engine& engine, int fps, SimulatedClock* simulated)
    : engine_(engine),
      frameSeconds_(1.0 / fps),
      simulated_(simulated),
      nextFrame_(std::chrono::steady_clock::now()) {}

void FrameDriver::RunFrame() {
  if (simulated_) {
    // Real time passes only while the network has something to say, and no longer than it
    // takes to say it: a frame ends as soon as an answer may be in.
    if (engine_.http().InFlight() > 0)
      engine_.http().WaitForActivity(frameSeconds_);
    simulated_->Advance(frameSeconds_);
  } else {
    std::this_thread::sleep_until(nextFrame_);
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(frameSeconds_));
    nextFrame_ = std::max(nextFrame_ + step, std::chrono::steady_clock::now() - step);
  }
  engine_.Frame();
}

void FrameDriver::RunFor(double seconds) {
  const double end = engine_.time().unscaledTime + seconds;
  // A small tolerance keeps float steps from costing an extra frame.
  while (engine_.time().unscaledTime + 1e-9 < end)
    RunFrame();
}

}  // namespace pursuit
