// Command-line options of pursuit-headless.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/vector_math.h"

namespace pursuit {

struct HeadlessOptions {
  std::string script = "-";  // "-": standard input
  std::string config;        // empty: the shipped config/client.json
  std::string prefs;         // empty: the default preferences file
  int fps = 60;
  bool fast = false;
  bool decimalComma = false;  // the device writes and reads numbers with a decimal comma
  Platform platform = Platform::Desktop;
  std::string deviceName = "headless";
  std::string deviceId = "headless-device";
  Vec2 screen{1080, 1920};
  std::string track;        // a GPX file replayed as the location service and compass
  double trackSpeed = 1.4;  // metres per second along the track
  std::string gpsdHost;     // with gpsdPort: location and heading from gpsd
  std::string gpsdPort;
};

struct ParsedOptions {
  std::optional<HeadlessOptions> options;
  std::string error;  // why parsing failed
  bool help = false;
};

ParsedOptions ParseHeadlessOptions(const std::vector<std::string>& args);
const char* HeadlessUsage();

}  // namespace pursuit
