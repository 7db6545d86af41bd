/*
 * Converts between degrees and metres east and north of the play area's centre, treating the area
 * as flat, which suits the short distances of a game.
 */
#include "sim/play_area.h"

#include <cmath>
#include <numbers>

namespace pursuit {

namespace {
constexpr double kMetresPerDegree = 111'320;

double MetresPerDegreeEast(double latitude) {
  // Meridians draw together towards the poles: at latitude 60 the cosine is 0.5, giving 55,660 m
  // per degree.
  return kMetresPerDegree * std::cos(latitude * std::numbers::pi / 180);
}
}  // namespace

double Metres::Length() const {
  return std::hypot(east, north);
}

Metres PlayArea::ToMetres(double latitude, double longitude) const {
  // Scaled at the centre's latitude, not the point's, so that ToGeo is its exact inverse apart
  // from rounding.
  return {(longitude - centreLongitude) * MetresPerDegreeEast(centreLatitude),
          (latitude - centreLatitude) * kMetresPerDegree};
}

void PlayArea::ToGeo(Metres m, double& latitude, double& longitude) const {
  latitude = centreLatitude + m.north / kMetresPerDegree;
  longitude = centreLongitude + m.east / MetresPerDegreeEast(centreLatitude);
}

}  // namespace pursuit
