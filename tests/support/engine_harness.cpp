/*
 * Builds an Engine on simulated services and steps it by hand. Frame is the one place here that
 * moves the simulated clock, and RunUntil and LoadScene both go through it, so waiting for either
 * also lets simulated time pass.
 */
#include "engine_harness.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pursuit::testing {

TempDir::TempDir() {
  // The process id keeps parallel test programs apart, the counter the folders within one.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("pursuit-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

EngineHarness::EngineHarness(double frameSeconds, HttpClient* http, Platform platform)
    : clock_(UtcInstant(std::chrono::seconds(1'780'000'000))),
      device_({"headless", "headless-device", platform}),
      frameSeconds_(frameSeconds) {
  prefs_ = std::make_unique<FilePreferenceStore>(dir_.path() / "prefs.json", log_);
  engine_ = std::make_unique<Engine>(Services{clock_,
                                              log_,
                                              device_,
                                              device_,
                                              device_,
                                              device_,
                                              *prefs_,
                                              http ? *http : offline_,
                                              {1080, 1920}});
}

EngineHarness::~EngineHarness() {
  // The engine goes first, while the device, log, clock and preferences it was given still exist.
  engine_.reset();
}

void EngineHarness::Frame(int count) {
  for (int i = 0; i < count; ++i) {
    clock_.Advance(frameSeconds_);
    engine_->Frame();
  }
}

bool EngineHarness::RunUntil(const std::function<bool()>& condition) {
  // Wall-clock time, as the simulated clock moves by frames and says nothing about a real wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    Frame();
    // At most 1000 frames fit in a real second, so at 1/60 s each, simulated time runs up to about
    // 17 times faster.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

Scene& EngineHarness::LoadScene(const std::string& name, std::function<void(Scene&)> build) {
  SceneManager& scenes = engine_->scenes();
  // Always the new builder: an earlier one may refer to what its caller no longer has.
  if (build)
    scenes.Register(name, std::move(build));
  auto op = scenes.LoadSceneAsync(name);
  while (!op->done())
    Frame();
  return *scenes.GetSceneByName(name);
}

}  // namespace pursuit::testing
