/*
 * Passes the engine's device calls on to the page's PursuitHost.device. The name, id, device type,
 * platform and decimal separator are read once, in the constructor, and kept in members, while the
 * wake lock's refusal and the times away are asked of the page on each call. Vibrations, opened
 * addresses and the keep-awake wish are also recorded here before the page is told.
 */
#include "platform/web/web_device.h"

#include <emscripten.h>

#include "platform/web/web_js.h"

namespace pursuit {
namespace {

// The JavaScript bodies are not C++: clang-format would break them.
// clang-format off
EM_JS(char*, web_device_name, (), { return allocateUTF8(PursuitHost.device.name()); });
EM_JS(char*, web_device_id, (), { return allocateUTF8(PursuitHost.device.id()); });
EM_JS(int, web_device_handheld, (), { return PursuitHost.device.handheld() ? 1 : 0; });
EM_JS(int, web_device_platform, (), { return PursuitHost.device.platform(); });
EM_JS(int, web_device_separator, (), { return PursuitHost.device.decimalSeparator(); });
EM_JS(void, web_device_vibrate, (), { PursuitHost.device.vibrate(); });
EM_JS(void, web_device_keep_awake, (int on), { PursuitHost.device.keepAwake(!!on); });
EM_JS(int, web_device_awake_refused, (), { return PursuitHost.device.awakeRefused() ? 1 : 0; });
EM_JS(int, web_device_times_shown, (), { return PursuitHost.device.timesShown; });
EM_JS(double, web_device_away_seconds, (), { return PursuitHost.device.awaySeconds; });
EM_JS(void, web_device_open, (const char* url), { PursuitHost.device.open(UTF8ToString(url)); });
EM_JS(void, web_device_share, (const char* text), { PursuitHost.device.share(UTF8ToString(text)); });
// clang-format on

}  // namespace

// Both strings come from allocateUTF8, and TakeJsString copies and then frees them. The separator
// arrives as a character code, so 44 becomes ','.
WebDevice::WebDevice()
    : name_(TakeJsString(web_device_name())),
      id_(TakeJsString(web_device_id())),
      type_(web_device_handheld() ? DeviceType::Handheld : DeviceType::Desktop),
      separator_(static_cast<char>(web_device_separator())) {
  switch (web_device_platform()) {
    case 1:
      platform_ = Platform::Android;
      break;
    case 2:
      platform_ = Platform::IOS;
      break;
    // Numbers other than 1 and 2 count as a desktop.
    default:
      platform_ = Platform::Desktop;
  }
}

void WebDevice::Vibrate() {
  ++vibrations_;
  web_device_vibrate();
}

void WebDevice::SetKeepScreenOn(bool on) {
  // Holds what was asked for, not what the browser granted: it stays true when the lock is
  // refused, which KeepScreenOnRefused tells.
  keepScreenOn_ = on;
  web_device_keep_awake(on ? 1 : 0);
}

bool WebDevice::KeepScreenOnRefused() const {
  return web_device_awake_refused() != 0;
}

int WebDevice::TimesShownAgain() const {
  return web_device_times_shown();
}

double WebDevice::LastAwaySeconds() const {
  return web_device_away_seconds();
}

void WebDevice::OpenUrl(const std::string& url) {
  openedUrls_.push_back(url);
  web_device_open(url.c_str());
}

void WebDevice::ShareText(const std::string& text) {
  web_device_share(text.c_str());
}

}  // namespace pursuit
