/*
 * Turns pairs of latitude/longitude degrees into great-circle metres or a flat east/north step,
 * and such a step into a compass heading.
 */
#include "rules/geo_distance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pursuit {
namespace {

constexpr double kEarthRadius = 6'371'008.8;  // mean radius, metres
constexpr double kRadians = std::numbers::pi / 180;

}  // namespace

double GeoDistance(GeoPoint a, GeoPoint b) {
  const double dLat = (b.latitude - a.latitude) * kRadians;
  const double dLon = (b.longitude - a.longitude) * kRadians;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(a.latitude * kRadians) * std::cos(b.latitude * kRadians) *
                       std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can push h just past 1 for opposite points, and asin would then give NaN.
  return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

GeoStep GeoOffset(GeoPoint a, GeoPoint b) {
  const double meanLat = (a.latitude + b.latitude) / 2 * kRadians;
  double dLon = b.longitude - a.longitude;
  // Takes the short way across the date line: 179 to -179 gives -358, which becomes 2 degrees
  // east.
  if (dLon > 180)
    dLon -= 360;
  if (dLon < -180)
    dLon += 360;
  return {dLon * kRadians * kEarthRadius * std::cos(meanLat),
          (b.latitude - a.latitude) * kRadians * kEarthRadius};
}

double Heading(GeoStep step) {
  double degrees = std::atan2(step.east, step.north) / kRadians;
  if (degrees < 0)
    degrees += 360;
  // A tiny negative angle plus 360 can round to 360 itself.
  return degrees >= 360 ? 0 : degrees;
}

}  // namespace pursuit
