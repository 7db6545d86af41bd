/*
 * Turns the argument list into a HeadlessOptions, or into the first error met. The parser walks
 * the list once, starting from the defaults: flags are handled on the spot, other options take the
 * next argument as their value and check it. Results come back in ParsedOptions, where a missing
 * options field means either help or an error text.
 */
#include "app/headless_options.h"

#include <cmath>
#include <cstdio>

#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

std::optional<int> PositiveInt(const std::string& s) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(s, &used);
    // stoi stops at the first character it cannot use, so the whole text must have been read:
    // "60fps" uses 2 of 5 characters and is refused. Text without a number, or one too large for
    // int, throws and also gives nullopt.
    if (used == s.size() && v > 0)
      return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<double> PositiveNumber(const std::string& s) {
  try {
    std::size_t used = 0;
    const double v = std::stod(s, &used);
    // stod also reads "inf" and "nan", which isfinite turns away.
    if (used == s.size() && std::isfinite(v) && v > 0)
      return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

const char* HeadlessUsage() {
  return "usage: pursuit-headless [--script FILE|-] [--config FILE] [--prefs FILE] [--fps N]\n"
         "                        [--fast] [--platform desktop|android|ios]\n"
         "                        [--device-name TEXT] [--device-id TEXT] [--screen WxH]\n"
         "                        [--track FILE.gpx] [--track-speed METRES_PER_SECOND]\n"
         "                        [--gpsd HOST:PORT] [--decimal-comma]\n";
}

ParsedOptions ParseHeadlessOptions(const std::vector<std::string>& args) {
  HeadlessOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop does not read it again as an option. A value may itself
    // start with dashes.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size())
        return std::nullopt;
      return args[++i];
    };
    if (a == "--help" || a == "-h")
      return {std::nullopt, "", true};
    if (a == "--fast") {
      o.fast = true;
      continue;
    }
    if (a == "--decimal-comma") {
      o.decimalComma = true;
      continue;
    }
    // Unknown names are refused before a value is looked for. Keep this list in step with the
    // branches below: a name found only here would swallow its value without effect.
    const bool takesValue = a == "--script" || a == "--config" || a == "--prefs" || a == "--fps" ||
                            a == "--platform" || a == "--device-name" || a == "--device-id" ||
                            a == "--screen" || a == "--track" || a == "--track-speed" ||
                            a == "--gpsd";
    if (!takesValue)
      return {std::nullopt, "unknown option '" + a + "'"};
    auto v = value();
    if (!v)
      return {std::nullopt, "option " + a + " needs a value"};
    if (a == "--script")
      o.script = *v;
    if (a == "--config")
      o.config = *v;
    if (a == "--prefs")
      o.prefs = *v;
    // Shown on screen and sent to the backend: text from outside, made UTF-8 here.
    if (a == "--device-name")
      o.deviceName = ToUtf8Text(*v);
    if (a == "--device-id")
      o.deviceId = ToUtf8Text(*v);
    if (a == "--track")
      o.track = *v;
    if (a == "--track-speed") {
      auto speed = PositiveNumber(*v);
      if (!speed)
        return {std::nullopt, "--track-speed takes a speed above 0 in metres per second"};
      o.trackSpeed = *speed;
    }
    if (a == "--gpsd") {
      // The last colon splits the text, so a host may hold colons itself: "::1:2947" gives host
      // "::1" and port "2947". Without a colon the port is empty and refused.
      const auto colon = v->rfind(':');
      const std::string port = colon == std::string::npos ? "" : v->substr(colon + 1);
      if (colon == 0 || port.empty() || !PositiveInt(port) || *PositiveInt(port) > 65535)
        return {std::nullopt, "--gpsd takes HOST:PORT, like 127.0.0.1:2947"};
      o.gpsdHost = v->substr(0, colon);
      o.gpsdPort = port;
    }
    if (a == "--fps") {
      auto fps = PositiveInt(*v);
      if (!fps || *fps > 1000)
        return {std::nullopt, "--fps takes a whole number from 1 to 1000"};
      o.fps = *fps;
    }
    if (a == "--platform") {
      if (*v == "desktop") {
        o.platform = Platform::Desktop;
      } else if (*v == "android") {
        o.platform = Platform::Android;
      } else if (*v == "ios") {
        o.platform = Platform::IOS;
      } else {
        return {std::nullopt, "--platform takes desktop, android or ios"};
      }
    }
    if (a == "--screen") {
      // Splits at the first x: "1080x1920" gives 1080 and 1920, while "1080x1920x2" fails because
      // "1920x2" is not wholly a number.
      const auto x = v->find('x');
      auto w = x == std::string::npos ? std::nullopt : PositiveInt(v->substr(0, x));
      auto h = x == std::string::npos ? std::nullopt : PositiveInt(v->substr(x + 1));
      if (!w || !h)
        return {std::nullopt, "--screen takes WIDTHxHEIGHT in pixels, like 1080x1920"};
      o.screen = {static_cast<float>(*w), static_cast<float>(*h)};
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (!o.track.empty() && !o.gpsdHost.empty())
    return {std::nullopt, "--track and --gpsd are two location sources; give one"};
  return {o, ""};
}

}  // namespace pursuit
