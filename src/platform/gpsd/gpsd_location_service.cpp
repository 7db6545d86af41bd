#include "platform/gpsd/gpsd_location_service.h"

#include <cerrno>
#include <cmath>

namespace pursuit {
namespace {

// Reports taken in one frame at most, so that a flood never holds up the frame.
constexpr int kReadsPerFrame = 64;

}  // namespace

GpsdLocationService::GpsdLocationService(std::string host, std::string port, DebugLog& log)
    : host_(std::move(host)), port_(std::move(port)), log_(log) {}

GpsdLocationService::~GpsdLocationService() {
  Close();
}

void GpsdLocationService::Start() {
  if (open_)
    return;
  if (gps_open(host_.c_str(), port_.c_str(), &data_) != 0) {
    status_ = LocationStatus::Failed;
    log_.Error("gpsd at " + host_ + ":" + port_ + " cannot be reached: " + gps_errstr(errno));
    return;
  }
  open_ = true;
  if (gps_stream(&data_, WATCH_ENABLE | WATCH_JSON, nullptr) < 0) {
    Close();
    status_ = LocationStatus::Failed;
    log_.Error("gpsd at " + host_ + ":" + port_ + " refused to send reports");
    return;
  }
  status_ = LocationStatus::Initializing;
}

void GpsdLocationService::Stop() {
  if (open_)
    gps_stream(&data_, WATCH_DISABLE, nullptr);
  Close();
  status_ = LocationStatus::Stopped;
}

void GpsdLocationService::Close() {
  if (!open_)
    return;
  gps_close(&data_);
  open_ = false;
}

void GpsdLocationService::Poll() {
  for (int i = 0; open_ && i < kReadsPerFrame && gps_waiting(&data_, 0); ++i) {
    if (gps_read(&data_, nullptr, 0) < 0) {
      Close();
      status_ = LocationStatus::Failed;
      log_.Error("gpsd at " + host_ + ":" + port_ + " closed the connection");
      return;
    }
    Take(data_);
  }
}

void GpsdLocationService::Take(const gps_data_t& report) {
  // Only position reports carry a mode; the others (satellites, devices) leave the state.
  if (!(report.set & MODE_SET))
    return;
  const gps_fix_t& f = report.fix;
  const bool located = f.mode >= MODE_2D && (report.set & LATLON_SET) &&
                       std::isfinite(f.latitude) && std::isfinite(f.longitude);
  if (!located) {
    status_ = LocationStatus::Initializing;
    return;
  }
  status_ = LocationStatus::Running;
  auto finite = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
  fix_.timestamp = (report.set & TIME_SET) ? static_cast<double>(f.time.tv_sec) +
                                                 static_cast<double>(f.time.tv_nsec) * 1e-9
                                           : fix_.timestamp;
  fix_.latitude = static_cast<float>(f.latitude);
  fix_.longitude = static_cast<float>(f.longitude);
  fix_.altitude = finite(f.altMSL);
  fix_.horizontalAccuracy = finite(f.eph);
  fix_.verticalAccuracy = finite(f.epv);
  if ((report.set & TRACK_SET) && std::isfinite(f.track)) {
    heading_ = static_cast<float>(f.track);
    magneticHeading_ =
        std::isfinite(f.magnetic_track) ? static_cast<float>(f.magnetic_track) : heading_;
  }
}

}  // namespace pursuit
