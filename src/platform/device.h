// The phone or browser the client runs on: vibration, screen wake, identity, opening pages.
#pragma once

#include <string>

namespace pursuit {

enum class Platform { Desktop, Android, IOS };
enum class DeviceType { Unknown, Handheld, Desktop };

class Device {
 public:
  virtual ~Device() = default;
  virtual void Vibrate() = 0;
  virtual void SetKeepScreenOn(bool on) = 0;
  virtual std::string Name() const = 0;
  // Stable across runs of the program on this device.
  virtual std::string UniqueId() const = 0;
  virtual DeviceType Type() const = 0;
  virtual Platform GetPlatform() const = 0;
  // Opens a web address outside the game (a browser tab, the system browser).
  virtual void OpenUrl(const std::string& url) = 0;
  // The decimal separator of the device's number format, for the few numbers a player types
  // or reads; what travels to the backend uses "." whatever this says.
  virtual char DecimalSeparator() const { return '.'; }
};

const char* PlatformName(Platform platform);

}  // namespace pursuit
