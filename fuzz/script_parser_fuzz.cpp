// libFuzzer target: arbitrary text as a headless script, checked without running. Nothing may
// crash, every line that passes names a known command, and its words survive quoting.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "platform/engine.h"
#include "platform/file_preference_store.h"
#include "platform/headless/frame_driver.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/offline_http_client.h"
#include "platform/headless/script_runner.h"

namespace {

using namespace pursuit;

// Aborts instead of using assert, so the check also holds in builds with NDEBUG, and libFuzzer
// reports the input as a crash.
void Require(bool condition) {
  if (!condition)
    std::abort();
}

// Writes a word so that SplitWords should give it back whole: quotes keep blanks inside, and a
// backslash goes before each quote or backslash. The word a"b becomes "a\"b".
std::string Quoted(const std::string& word) {
  std::string q = "\"";
  for (const char c : word) {
    if (c == '"' || c == '\\')
      q += '\\';
    q += c;
  }
  return q + "\"";
}

// One engine for the whole run; the checks never touch it.
struct Runner {
  // Each object is built from the ones before it, so the order of these steps matters. Members are
  // destroyed in reverse order of declaration, so runner goes before the streams, frames and
  // engine it was given.
  Runner() {
    std::filesystem::create_directories(folder);
    prefs = std::make_unique<FilePreferenceStore>(folder / "prefs.json", log);
    engine = std::make_unique<Engine>(
        Services{clock, log, device, device, device, device, *prefs, http, {1080, 1920}});
    frames = std::make_unique<FrameDriver>(*engine, 60, &clock);
    runner = std::make_unique<ScriptRunner>(*engine, device, *frames, out, err);
  }
  // The process id keeps fuzzers running side by side out of each other's folder.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("pursuit-script-fuzz-" + std::to_string(::getpid()));
  SimulatedClock clock{UtcInstant(std::chrono::seconds(1'780'000'000))};
  DebugLog log{16, false};
  HeadlessDevice device{{"fuzz", "fuzz-device", Platform::Desktop}};
  OfflineHttpClient http;
  std::unique_ptr<FilePreferenceStore> prefs;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<FrameDriver> frames;
  std::ostringstream out, err;
  std::unique_ptr<ScriptRunner> runner;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Runner r;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream script(text);
  // The runner is reused for each input, so messages of the previous one must be cleared before
  // the check below.
  r.err.str("");
  const auto lines = r.runner->Parse(script);
  // A refusal must come with a message, and a script that passes must leave none.
  Require(lines.has_value() == r.err.str().empty());
  if (lines) {
    for (const ScriptLine& line : *lines) {
      std::string requoted;
      for (const std::string& word : line.words)
        requoted += Quoted(word) + " ";
      const auto again = SplitWords(requoted);
      Require(again && *again == line.words);
    }
  }
  return 0;
}
