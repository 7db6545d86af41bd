// The device of the headless runner and the tests: every sensor and service set by commands,
// every effect recorded for the dump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/location_service.h"
#include "platform/touch_queue.h"

namespace pursuit {

class HeadlessDevice final : public Device,
                             public LocationService,
                             public Compass,
                             public TouchQueue {
 public:
  struct Identity {
    std::string name = "headless";
    std::string uniqueId = "headless-device";
    Platform platform = Platform::Desktop;
    char decimalSeparator = '.';
  };

  explicit HeadlessDevice(Identity identity) : identity_(std::move(identity)) {}

  // Device
  void Vibrate() override { ++vibrations_; }
  void SetKeepScreenOn(bool on) override { keepScreenOn_ = on; }
  std::string Name() const override { return identity_.name; }
  void SetName(std::string name) { identity_.name = std::move(name); }
  std::string UniqueId() const override { return identity_.uniqueId; }
  DeviceType Type() const override;
  Platform GetPlatform() const override { return identity_.platform; }
  void OpenUrl(const std::string& url) override { openedUrls_.push_back(url); }
  void ShareText(const std::string& text) override { sharedTexts_.push_back(text); }
  char DecimalSeparator() const override { return identity_.decimalSeparator; }
  void SetDecimalSeparator(char separator) { identity_.decimalSeparator = separator; }

  // On Android every permission starts unanswered; elsewhere all are held. A request waits for
  // the script's answer.
  bool HasUserAuthorizedPermission(const std::string& permission) const override;
  void RequestUserPermission(const std::string& permission, std::function<void()> granted,
                             std::function<void()> denied) override;
  // The user's answer: runs the answers of the requests waiting, and holds for every later
  // check.
  void AnswerPermissions(bool grant);
  std::size_t pendingPermissionRequests() const { return pendingPermissions_.size(); }

  bool KeepScreenOnRefused() const override { return keepScreenOnRefused_; }
  void SetKeepScreenOnRefused(bool refused) { keepScreenOnRefused_ = refused; }
  int TimesShownAgain() const override { return timesShownAgain_; }
  double LastAwaySeconds() const override { return lastAwaySeconds_; }
  // The screen comes back after having been away for this long.
  void ShowAgainAfter(double seconds) {
    ++timesShownAgain_;
    lastAwaySeconds_ = seconds;
  }

  int vibrations() const { return vibrations_; }
  bool keepScreenOn() const { return keepScreenOn_; }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  const std::vector<std::string>& sharedTexts() const { return sharedTexts_; }

  // LocationService: the service runs once started and a fix has been given (on Android also
  // only with the fine-location permission).
  void Start() override;
  void Stop() override { started_ = false; }
  LocationStatus Status() const override;
  bool IsEnabledByUser() const override { return enabledByUser_; }
  LocationFix LastFix() const override { return fix_; }

  void SetFix(const LocationFix& fix);
  // No fix at all: the service reports that it is stopped, as with location switched off.
  void SetLocationOff();
  void SetLocationFailed() { failed_ = true; }

  // Compass
  void SetEnabled(bool enabled) override { compassEnabled_ = enabled; }
  bool Enabled() const override { return compassEnabled_; }
  float TrueHeading() const override { return heading_; }
  float MagneticHeading() const override { return heading_; }
  void SetHeading(float degrees) { heading_ = degrees; }
  void SetGyroEnabled(bool enabled) override { gyroEnabled_ = enabled; }
  bool GyroEnabled() const override { return gyroEnabled_; }

 private:
  Identity identity_;
  int vibrations_ = 0;
  bool keepScreenOn_ = false;
  bool keepScreenOnRefused_ = false;
  int timesShownAgain_ = 0;
  double lastAwaySeconds_ = 0;
  std::vector<std::string> openedUrls_;
  std::vector<std::string> sharedTexts_;
  struct PermissionRequest {
    std::function<void()> granted;
    std::function<void()> denied;
  };
  bool permissionsGranted_ = identity_.platform != Platform::Android;
  std::vector<PermissionRequest> pendingPermissions_;

  bool started_ = false;
  bool enabledByUser_ = true;
  bool hasFix_ = false;
  bool failed_ = false;
  LocationFix fix_{};

  bool compassEnabled_ = false;
  bool gyroEnabled_ = false;
  float heading_ = 0;
};

}  // namespace pursuit
