// Location and heading from gpsd, the Linux location daemon, through libgps. Read without
// blocking once a frame; results arrive only on the main thread inside the frame.
#pragma once

#include <gps.h>

#include <string>

#include "platform/debug_log.h"
#include "platform/location_service.h"

namespace pursuit {

// gpsd's states as the game sees them: not connected is stopped, connected without a fix is
// initializing, a 2D or 3D fix is running, and a refused or broken connection is failed (until
// the next Start).
class GpsdLocationService final : public LocationService, public Compass {
 public:
  GpsdLocationService(std::string host, std::string port, DebugLog& log);
  GpsdLocationService(const GpsdLocationService&) = delete;
  GpsdLocationService& operator=(const GpsdLocationService&) = delete;
  ~GpsdLocationService() override;

  // Connects and asks for reports. The connection is made at once (quick on this machine's
  // daemon); reading never waits.
  void Start() override;
  void Stop() override;
  LocationStatus Status() const override { return status_; }
  // Linux has no location switch.
  bool IsEnabledByUser() const override { return true; }
  LocationFix LastFix() const override { return fix_; }
  void Poll() override;

  // Compass: gpsd's course over ground, which only moving receivers report.
  void SetEnabled(bool enabled) override { compassEnabled_ = enabled; }
  bool Enabled() const override { return compassEnabled_; }
  float TrueHeading() const override { return heading_; }
  float MagneticHeading() const override { return magneticHeading_; }

 private:
  void Close();
  void Take(const gps_data_t& report);

  std::string host_;
  std::string port_;
  DebugLog& log_;
  gps_data_t data_{};
  bool open_ = false;
  LocationStatus status_ = LocationStatus::Stopped;
  LocationFix fix_{};
  bool compassEnabled_ = false;
  float heading_ = 0;
  float magneticHeading_ = 0;
};

}  // namespace pursuit
