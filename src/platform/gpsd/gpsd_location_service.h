// Location and heading from gpsd, the Linux location daemon, read over its JSON protocol on a
// socket that never blocks the frame; results arrive only on the main thread inside the frame.
#pragma once

#include <string>
#include <string_view>

#include "platform/debug_log.h"
#include "platform/location_service.h"

namespace pursuit {

// gpsd's states as the game sees them: not started is stopped, connecting or connected without
// a fresh fix is initializing, a 2D or 3D fix younger than `fixMaxAge` is running, and a refused
// or lost connection is failed until the next attempt connects. Attempts repeat with a growing
// pause, so a restarted daemon is found again.
class GpsdLocationService final : public LocationService, public Compass {
 public:
  struct Timing {
    double fixMaxAge = 10;  // seconds: a source that stops sending leaves no fix running
    double firstRetry = 1;  // seconds before the first new attempt; doubled each time
    double maxRetry = 30;
  };

  GpsdLocationService(std::string host, std::string port, DebugLog& log);
  GpsdLocationService(std::string host, std::string port, DebugLog& log, Timing timing);
  GpsdLocationService(const GpsdLocationService&) = delete;
  GpsdLocationService& operator=(const GpsdLocationService&) = delete;
  ~GpsdLocationService() override;

  // Only marks the source started: connecting happens in Poll, a step at a time.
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
  enum class Link { Closed, Connecting, Watching };

  void Connect(double now);
  void FinishConnect(double now);
  void Watch(double now);
  void Read(double now);
  void TakeLine(std::string_view line, double now);
  // Closes the socket, reports the failure and sets the time of the next attempt.
  void Fail(const std::string& what, double now);
  void Close();
  std::string Where() const { return "gpsd at " + host_ + ":" + port_; }

  std::string host_;
  std::string port_;
  DebugLog& log_;
  Timing timing_;
  int fd_ = -1;
  Link link_ = Link::Closed;
  bool started_ = false;
  double retryAt_ = 0;
  double retryDelay_ = 0;
  double fixAt_ = 0;  // when the last good fix arrived, on the steady clock
  std::string partial_;
  bool skipping_ = false;  // inside a report too long to keep
  bool warnedRange_ = false;
  LocationStatus status_ = LocationStatus::Stopped;
  LocationFix fix_{};
  bool compassEnabled_ = false;
  float heading_ = 0;
  float magneticHeading_ = 0;
};

}  // namespace pursuit
