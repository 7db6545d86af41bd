// The phone or browser the client runs on: vibration, screen wake, identity, opening pages.
#pragma once

#include <functional>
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
  // Hands a text to the system's share sheet where there is one, and copies it where not.
  virtual void ShareText(const std::string& text) = 0;

  // Runtime permissions, as Android has them ("android.permission.ACCESS_FINE_LOCATION").
  // Platforms without them hold every permission.
  virtual bool HasUserAuthorizedPermission(const std::string& /*permission*/) const { return true; }
  // Asks the user without waiting; one of the answers runs later on the main thread. A
  // permanent refusal on a phone may run neither.
  virtual void RequestUserPermission(const std::string& /*permission*/,
                                     std::function<void()> granted,
                                     std::function<void()> /*denied*/) {
    granted();
  }

  // The decimal separator of the device's number format, for the few numbers a player types
  // or reads; what travels to the backend uses "." whatever this says.
  virtual char DecimalSeparator() const { return '.'; }

  // Whether keeping the screen on was asked for and refused (or cannot be had here).
  virtual bool KeepScreenOnRefused() const { return false; }
  // How many times the program's screen came back to the front after being hidden, and how
  // long the last absence lasted in seconds. The platform measures it itself: a phone may run
  // no frame at all while its screen is off.
  virtual int TimesShownAgain() const { return 0; }
  virtual double LastAwaySeconds() const { return 0; }
};

const char* PlatformName(Platform platform);

}  // namespace pursuit
