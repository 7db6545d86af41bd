// pursuit-headless: the real engine and scenes on the headless device, driven by a script.
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/headless_options.h"
#include "platform/engine.h"
#include "platform/file_preference_store.h"
#include "platform/headless/frame_driver.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/offline_http_client.h"
#include "platform/headless/script_runner.h"
#include "platform/track/track_player.h"
#ifdef PURSUIT_HAVE_GPSD
#include "platform/gpsd/gpsd_location_service.h"
#endif
#include "scenes/scene_list.h"

using namespace pursuit;

namespace {

// Scene loads and removals take this many frames on the headless device.
constexpr int kSceneOperationFrames = 3;

bool ConfigReadable(const std::string& path, std::string& error) {
  if (path.empty())
    return true;
  std::ifstream in(path);
  if (!in) {
    error = "cannot open configuration file " + path;
    return false;
  }
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "configuration file " + path + " is not a JSON object";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed =
      ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::cout << HeadlessUsage();
    return 0;
  }
  if (!parsed.options) {
    std::cerr << "pursuit-headless: " << parsed.error << '\n' << HeadlessUsage();
    return 2;
  }
  const HeadlessOptions& o = *parsed.options;
  std::string configError;
  if (!ConfigReadable(o.config, configError)) {
    std::cerr << "pursuit-headless: " << configError << '\n';
    return 2;
  }

  std::ifstream scriptFile;
  if (o.script != "-") {
    scriptFile.open(o.script);
    if (!scriptFile) {
      std::cerr << "pursuit-headless: cannot open script " << o.script << '\n';
      return 2;
    }
  }
  std::istream& script = o.script == "-" ? std::cin : scriptFile;

  DebugLog log;
  FilePreferenceStore prefs(
      o.prefs.empty() ? FilePreferenceStore::DefaultPath() : std::filesystem::path(o.prefs), log);
  HeadlessDevice device({o.deviceName, o.deviceId, o.platform});
  OfflineHttpClient http;
  SystemClock systemClock;
  std::unique_ptr<SimulatedClock> simulated;
  if (o.fast)
    simulated = std::make_unique<SimulatedClock>(systemClock.UtcNow());
  Clock& clock = simulated ? static_cast<Clock&>(*simulated) : systemClock;

  // A replayed track or gpsd takes the place of the device's location service and compass.
  std::unique_ptr<LocationService> source;
  Compass* sourceCompass = nullptr;
  if (!o.gpsdHost.empty()) {
#ifdef PURSUIT_HAVE_GPSD
    auto gpsd = std::make_unique<GpsdLocationService>(o.gpsdHost, o.gpsdPort, log);
    sourceCompass = gpsd.get();
    source = std::move(gpsd);
#else
    std::cerr << "pursuit-headless: this build has no gpsd support (install libgps-dev)\n";
    return 2;
#endif
  }
  if (!o.track.empty()) {
    std::ifstream trackFile(o.track);
    std::string trackError = "cannot open it";
    auto gpx = trackFile ? ReadGpxTrack(trackFile, trackError) : std::nullopt;
    if (!gpx) {
      std::cerr << "pursuit-headless: track " << o.track << ": " << trackError << '\n';
      return 2;
    }
    auto track = std::make_unique<TrackPlayer>(*gpx, o.trackSpeed, clock);
    sourceCompass = track.get();
    source = std::move(track);
  }
  LocationService& location = source ? *source : static_cast<LocationService&>(device);
  Compass& compass = sourceCompass ? *sourceCompass : static_cast<Compass&>(device);

  Engine engine({clock, log, device, location, compass, device, prefs, http, o.screen});
  engine.scenes().SetOperationFrames(kSceneOperationFrames);
  RegisterScenes(engine.scenes());
  if (!engine.scenes().LoadSceneAsync(0))
    return 2;

  FrameDriver frames(engine, o.fps, simulated.get());
  ScriptRunner runner(engine, device, frames, std::cout, std::cerr);
  return runner.Run(script);
}
