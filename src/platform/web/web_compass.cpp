#include "platform/web/web_compass.h"

#include <emscripten.h>

namespace pursuit {
namespace {

// The JavaScript bodies are not C++: clang-format would break them.
// clang-format off
EM_JS(void, web_compass_enable, (int on), { PursuitHost.compass.enable(!!on); });
EM_JS(double, web_compass_heading, (), { return PursuitHost.compass.heading; });
// clang-format on

}  // namespace

void WebCompass::SetEnabled(bool enabled) {
  enabled_ = enabled;
  web_compass_enable(enabled ? 1 : 0);
}

float WebCompass::TrueHeading() const {
  return enabled_ ? static_cast<float>(web_compass_heading()) : 0.0f;
}

}  // namespace pursuit
