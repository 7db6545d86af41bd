// Position fixes from the browser's geolocation (watchPosition, high accuracy). The page keeps
// the latest answer; each frame's poll takes it in.
#pragma once

#include "platform/location_service.h"

namespace pursuit {

class WebLocationService final : public LocationService {
 public:
  void Start() override;
  void Stop() override;
  LocationStatus Status() const override { return status_; }
  // False once the player refused the page its location (or the browser has none).
  bool IsEnabledByUser() const override { return enabledByUser_; }
  LocationFix LastFix() const override { return fix_; }
  void Poll() override;

 private:
  LocationStatus status_ = LocationStatus::Stopped;
  bool enabledByUser_ = true;
  LocationFix fix_{};
};

}  // namespace pursuit
