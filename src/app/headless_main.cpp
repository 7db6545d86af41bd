// pursuit-headless: the real engine and scenes on the headless device, driven by a script.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_commands.h"
#include "app/headless_options.h"
#include "loading/scene_loader.h"
#include "platform/curl/curl_http_client.h"
#include "platform/engine.h"
#include "platform/file_preference_store.h"
#include "platform/gpsd/gpsd_location_service.h"
#include "platform/headless/frame_driver.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/script_runner.h"
#include "platform/track/track_player.h"
#include "protocol/client_config.h"
#include "scenes/scene_list.h"
#include "version/build_version.h"

using namespace pursuit;

namespace {

// Scene loads and removals take this many frames on the headless device.
constexpr int kSceneOperationFrames = 3;

// The shipped configuration is copied beside the runner by the build.
std::filesystem::path DefaultConfigPath(const char* argv0) {
  // The link names the running binary whatever the working directory is. Where it cannot be read,
  // argv0 is resolved against the current directory instead. Both calls report through ec, so
  // neither throws for a file system error.
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    self = std::filesystem::absolute(argv0, ec);
  return self.parent_path() / "client.json";
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before option parsing, so asking for the version needs no valid options, configuration
  // or script.
  if (PrintVersionIfAsked(argc, argv, "pursuit-headless"))
    return 0;
  const ParsedOptions parsed =
      ParseHeadlessOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::cout << HeadlessUsage();
    return 0;
  }
  // Exit code 2 marks a run that could not start, here and in the failures below. Once the script
  // is running, the code is whatever Run returns.
  if (!parsed.options) {
    std::cerr << "pursuit-headless: " << parsed.error << '\n' << HeadlessUsage();
    return 2;
  }
  const HeadlessOptions& o = *parsed.options;
  ClientConfig config;
  try {
    config = LoadClientConfig(o.config.empty() ? DefaultConfigPath(argv[0])
                                               : std::filesystem::path(o.config));
  } catch (const ConfigError& e) {
    std::cerr << "pursuit-headless: " << e.what() << '\n';
    return 2;
  }

  std::ifstream scriptFile;
  // Opened before the preferences and devices are made, so a mistyped script path ends the run
  // without creating the preferences folder. For "-" scriptFile stays closed and standard input is
  // read.
  if (o.script != "-") {
    scriptFile.open(o.script);
    if (!scriptFile) {
      std::cerr << "pursuit-headless: cannot open script " << o.script << '\n';
      return 2;
    }
  }
  std::istream& script = o.script == "-" ? std::cin : scriptFile;

  DebugLog log;
  // Only the default place is made on first run; a named file's folder must already exist.
  std::filesystem::path prefsPath = o.prefs;
  if (prefsPath.empty()) {
    prefsPath = FilePreferenceStore::DefaultPath();
    std::error_code ec;
    std::filesystem::create_directories(prefsPath.parent_path(), ec);
  }
  // A pointer lets the construction sit inside the try while the store lives on to the end of
  // main; http below is held the same way.
  std::unique_ptr<FilePreferenceStore> prefsStore;
  try {
    prefsStore = std::make_unique<FilePreferenceStore>(prefsPath, log);
  } catch (const std::exception& e) {
    std::cerr << "pursuit-headless: " << e.what() << '\n';
    return 2;
  }
  FilePreferenceStore& prefs = *prefsStore;
  HeadlessDevice device({o.deviceName, o.deviceId, o.platform, o.decimalComma ? ',' : '.'});
  std::unique_ptr<CurlHttpClient> http;
  try {
    http = std::make_unique<CurlHttpClient>(CurlHttpClient::Options{
        "Pursuit/" + SceneLoader::Version + " (headless)", config.caFile, config.maxBodyBytes});
  } catch (const std::exception& e) {
    std::cerr << "pursuit-headless: " << e.what() << '\n';
    return 2;
  }
  SystemClock systemClock;
  std::unique_ptr<SimulatedClock> simulated;
  if (o.fast)
    simulated = std::make_unique<SimulatedClock>(systemClock.UtcNow());
  // Everything timed below takes this one reference, so a replayed track and the engine keep the
  // same time, be it real or simulated.
  Clock& clock = simulated ? static_cast<Clock&>(*simulated) : systemClock;

  // A replayed track or gpsd takes the place of the device's location service and compass.
  std::unique_ptr<LocationService> source;
  Compass* sourceCompass = nullptr;
  if (!o.gpsdHost.empty()) {
    auto gpsd = std::make_unique<GpsdLocationService>(o.gpsdHost, o.gpsdPort, log);
    // Taken before the move, which leaves gpsd null. source owns the object; sourceCompass points
    // to the same one and must not outlive it.
    sourceCompass = gpsd.get();
    source = std::move(gpsd);
  }
  if (!o.track.empty()) {
    std::ifstream trackFile(o.track);
    // Stands as the message when the file does not open, because ReadGpxTrack is not called then
    // to give its own.
    std::string trackError = "cannot open it";
    auto gpx = trackFile ? ReadGpxTrack(trackFile, trackError) : std::nullopt;
    if (!gpx) {
      std::cerr << "pursuit-headless: track " << o.track << ": " << trackError << '\n';
      return 2;
    }
    auto track = std::make_unique<TrackPlayer>(*gpx, o.trackSpeed, clock);
    sourceCompass = track.get();
    // With both options set the track would win: this assignment destroys the gpsd service, and
    // sourceCompass already points at the track.
    source = std::move(track);
  }
  LocationService& location = source ? *source : static_cast<LocationService&>(device);
  Compass& compass = sourceCompass ? *sourceCompass : static_cast<Compass&>(device);

  // Declared after the services it is given, so it is destroyed before them. The device fills two
  // places, as the device and as the source of touches.
  Engine engine({clock, log, device, location, compass, device, prefs, *http, o.screen});
  engine.scenes().SetOperationFrames(kSceneOperationFrames);
  // Registration has to precede the load below, which picks its scene by index.
  RegisterScenes(engine.scenes(), config);
  if (!engine.scenes().LoadSceneAsync(0))
    return 2;

  // The pointer is null unless the fast option is set; then the driver gets the same simulated
  // clock that the engine reads.
  FrameDriver frames(engine, o.fps, simulated.get());
  ScriptRunner runner(engine, device, frames, std::cout, std::cerr);
  // The commands must be added before Run, or a script line with load or set would name something
  // the runner does not know.
  AddGameCommands(runner);
  return runner.Run(script);
}
