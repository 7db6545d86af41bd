#include "platform/web/web_location_service.h"

#include <emscripten.h>

namespace pursuit {
namespace {

// The JavaScript bodies are not C++: clang-format would break them.
// clang-format off
EM_JS(void, web_location_start, (), { PursuitHost.location.start(); });
EM_JS(void, web_location_stop, (), { PursuitHost.location.stop(); });
// Fills time, latitude, longitude, altitude and the two accuracies; returns the state:
// 0 stopped, 1 waiting for a first answer, 2 running, 3 failed, 4 refused by the player.
EM_JS(int, web_location_read, (double* out), {
  const l = PursuitHost.location;
  const values = [ l.time, l.latitude, l.longitude, l.altitude, l.accuracy, l.altitudeAccuracy ];
  for (let i = 0; i < values.length; ++i)
    HEAPF64[(out >> 3) + i] = values[i];
  return l.state;
});
// clang-format on

}  // namespace

void WebLocationService::Start() {
  web_location_start();
  Poll();
}

void WebLocationService::Stop() {
  web_location_stop();
  Poll();
}

void WebLocationService::Poll() {
  double v[6] = {};
  const int state = web_location_read(v);
  enabledByUser_ = state != 4;
  switch (state) {
    case 1:
      status_ = LocationStatus::Initializing;
      break;
    case 2:
      status_ = LocationStatus::Running;
      fix_ = {v[0],
              static_cast<float>(v[1]),
              static_cast<float>(v[2]),
              static_cast<float>(v[3]),
              static_cast<float>(v[4]),
              static_cast<float>(v[5])};
      break;
    case 3:
    case 4:
      status_ = LocationStatus::Failed;
      break;
    default:
      status_ = LocationStatus::Stopped;
  }
}

}  // namespace pursuit
