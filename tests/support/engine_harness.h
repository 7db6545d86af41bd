// A real engine on the headless device with simulated clocks, for tests.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/debug_log.h"
#include "platform/engine.h"
#include "platform/file_preference_store.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/offline_http_client.h"

namespace pursuit::testing {

// A fresh folder under the system's temporary one, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EngineHarness {
 public:
  // Each frame advances the simulated clock by frameSeconds before it runs.
  explicit EngineHarness(double frameSeconds = 1.0 / 60, HttpClient* http = nullptr,
                         Platform platform = Platform::Desktop);
  ~EngineHarness();

  Engine& engine() { return *engine_; }
  HeadlessDevice& device() { return device_; }
  DebugLog& log() { return log_; }
  SimulatedClock& clock() { return clock_; }
  FilePreferenceStore& prefs() { return *prefs_; }

  void Frame(int count = 1);
  // Ends the engine while the device, the log and the clocks stay, as a host that restarts.
  void DestroyEngine() { engine_.reset(); }
  // Runs frames until the condition holds, giving network answers real time to arrive (a
  // millisecond between frames); false after 10 s of wall-clock time.
  bool RunUntil(const std::function<bool()>& condition);
  // Registers a scene built by `build` (replacing an earlier builder of that name; none keeps
  // the registered one) and runs frames until it is loaded; returns it.
  Scene& LoadScene(const std::string& name, std::function<void(Scene&)> build);

 private:
  TempDir dir_;
  DebugLog log_{1000, false};
  SimulatedClock clock_;
  HeadlessDevice device_;
  OfflineHttpClient offline_;
  std::unique_ptr<FilePreferenceStore> prefs_;
  std::unique_ptr<Engine> engine_;
  double frameSeconds_;
};

}  // namespace pursuit::testing
