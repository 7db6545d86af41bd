// The browser as the device: vibration, the screen wake lock, a made-up name and a kept id,
// opening pages in a new tab.
#pragma once

#include <string>
#include <vector>

#include "platform/device.h"

namespace pursuit {

class WebDevice final : public Device {
 public:
  WebDevice();

  void Vibrate() override;
  void SetKeepScreenOn(bool on) override;
  // Browsers have no device name: a nickname such as "Player 4821", made once and kept.
  std::string Name() const override { return name_; }
  // A random UUID made on the first visit and kept in the page's storage.
  std::string UniqueId() const override { return id_; }
  DeviceType Type() const override { return type_; }
  Platform GetPlatform() const override { return platform_; }
  void OpenUrl(const std::string& url) override;
  void ShareText(const std::string& text) override;
  char DecimalSeparator() const override { return separator_; }
  // The page's own record: a wake lock refused or missing; each return from being hidden.
  bool KeepScreenOnRefused() const override;
  int TimesShownAgain() const override;
  double LastAwaySeconds() const override;

  int vibrations() const { return vibrations_; }
  bool keepScreenOn() const { return keepScreenOn_; }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

 private:
  std::string name_;
  std::string id_;
  DeviceType type_ = DeviceType::Desktop;
  Platform platform_ = Platform::Desktop;
  char separator_ = '.';
  int vibrations_ = 0;
  bool keepScreenOn_ = false;
  std::vector<std::string> openedUrls_;
};

}  // namespace pursuit
