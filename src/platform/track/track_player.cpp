/*
 * Turns clock time into a place on a line of points. The constructor measures the track into a
 * table of running distances; Poll converts the seconds since the start into metres, and MoveTo
 * looks them up in that table and stores the fix and heading that the getters return. Poll does
 * nothing until Start has been called, and a start after a stop carries on from the distance
 * already walked.
 */
#include "platform/track/track_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace pursuit {
namespace {

constexpr double kEarthRadius = 6'371'000;

double Radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

// Great-circle distance in metres.
double Distance(const GeoPoint& a, const GeoPoint& b) {
  const double dPhi = Radians(b.latitude - a.latitude);
  const double dLambda = Radians(b.longitude - a.longitude);
  const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                   std::cos(Radians(a.latitude)) * std::cos(Radians(b.latitude)) *
                       std::sin(dLambda / 2) * std::sin(dLambda / 2);
  // Rounding can lift the root a hair above 1 for opposite points, where asin would give NaN,
  // hence the cap.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Degrees clockwise from north, setting out from a towards b.
double Bearing(const GeoPoint& a, const GeoPoint& b) {
  const double phi1 = Radians(a.latitude);
  const double phi2 = Radians(b.latitude);
  const double dLambda = Radians(b.longitude - a.longitude);
  const double y = std::sin(dLambda) * std::cos(phi2);
  const double x =
      std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
  const double degrees = std::atan2(y, x) * 180 / std::numbers::pi;
  // atan2 gives -180 to 180, so due west comes out as -90 and leaves here as 270.
  return std::fmod(degrees + 360, 360);
}

}  // namespace

TrackPlayer::TrackPlayer(const GpxTrack& track, double metresPerSecond, const Clock& clock)
    : speed_(metresPerSecond), clock_(clock) {
  // Repeated points have no direction; keep one of each.
  for (const GeoPoint& p : track.points) {
    // Only neighbours are compared, so a loop may return to an earlier point. Dropping zero-length
    // stretches also keeps the division in MoveTo away from zero.
    if (points_.empty() || Distance(points_.back(), p) > 0)
      points_.push_back(p);
  }
  // Present even for an empty track; otherwise there is one entry for each kept point.
  along_.push_back(0);
  for (std::size_t i = 1; i < points_.size(); ++i)
    along_.push_back(along_.back() + Distance(points_[i - 1], points_[i]));
  if (points_.size() >= 2)
    heading_ = static_cast<float>(Bearing(points_[0], points_[1]));
}

void TrackPlayer::Start() {
  if (started_)
    return;
  started_ = true;
  // Dates the start back by the time already walked: 14 m at 1.4 m/s puts it 10 seconds ago.
  startSeconds_ = clock_.RealSeconds() - walked_ / speed_;
  MoveTo(walked_);
}

LocationStatus TrackPlayer::Status() const {
  if (points_.empty())
    return LocationStatus::Failed;
  return started_ ? LocationStatus::Running : LocationStatus::Stopped;
}

void TrackPlayer::Poll() {
  if (started_)
    MoveTo((clock_.RealSeconds() - startSeconds_) * speed_);
}

void TrackPlayer::MoveTo(double distance) {
  if (points_.empty())
    return;
  walked_ = std::clamp(distance, 0.0, along_.back());
  // The stretch the walker is on: the last point at or before the distance walked.
  const auto next = std::upper_bound(along_.begin(), along_.end(), walked_);
  // upper_bound finds the first point beyond the distance. With distances 0, 100, 250 and 250
  // walked it returns the end, index 3; the cap makes that 2, so the last stretch is used with f =
  // 1.
  const std::size_t i = std::min<std::size_t>(next - along_.begin(), points_.size() - 1);
  const std::size_t from = i == 0 ? 0 : i - 1;
  GeoPoint at = points_[from];
  if (from + 1 < points_.size()) {
    const GeoPoint& a = points_[from];
    const GeoPoint& b = points_[from + 1];
    const double f = (walked_ - along_[from]) / (along_[from + 1] - along_[from]);
    // Stretches are short: a straight line between the points is close enough, taken the short
    // way round where a stretch crosses the date line.
    double dLon = b.longitude - a.longitude;
    // From 179 to -179 the difference is -358, which becomes 2; halfway lies at 180.
    if (dLon > 180)
      dLon -= 360;
    if (dLon < -180)
      dLon += 360;
    double lon = a.longitude + dLon * f;
    if (lon > 180)
      lon -= 360;
    if (lon < -180)
      lon += 360;
    at = {a.latitude + (b.latitude - a.latitude) * f, lon};
    heading_ = static_cast<float>(Bearing(a, b));
  }
  fix_.timestamp = std::chrono::duration<double>(clock_.UtcNow().time_since_epoch()).count();
  fix_.latitude = static_cast<float>(at.latitude);
  fix_.longitude = static_cast<float>(at.longitude);
  fix_.horizontalAccuracy = 5;
}

}  // namespace pursuit
