// A location service and compass that walk along a recorded track at a set speed, heading the
// way of travel: for bots, demos and runs without a real position.
#pragma once

#include <vector>

#include "platform/frame_time.h"
#include "platform/location_service.h"
#include "platform/track/gpx_track.h"

namespace pursuit {

class TrackPlayer final : public LocationService, public Compass {
 public:
  static constexpr double kWalkingSpeed = 1.4;  // metres per second

  // The walk starts at the first point when the service is started and stops at the last one.
  // Times come from `clock`, the engine's, so a simulated clock walks in simulated time. The
  // speed is above 0 (the runner's option checks it).
  TrackPlayer(const GpxTrack& track, double metresPerSecond, const Clock& clock);

  // LocationService
  void Start() override;
  void Stop() override { started_ = false; }
  LocationStatus Status() const override;
  bool IsEnabledByUser() const override { return true; }
  LocationFix LastFix() const override { return fix_; }
  void Poll() override;

  // Compass: the direction of travel along the current stretch.
  void SetEnabled(bool enabled) override { compassEnabled_ = enabled; }
  bool Enabled() const override { return compassEnabled_; }
  float TrueHeading() const override { return heading_; }
  float MagneticHeading() const override { return heading_; }

  // Metres along the track so far.
  double distanceWalked() const { return walked_; }

 private:
  void MoveTo(double distance);

  std::vector<GeoPoint> points_;
  // Metres from the first point to each point.
  std::vector<double> along_;
  double speed_;
  const Clock& clock_;
  bool started_ = false;
  bool compassEnabled_ = false;
  double startSeconds_ = 0;
  double walked_ = 0;
  LocationFix fix_{};
  float heading_ = 0;
};

}  // namespace pursuit
