// Distances and headings on the Earth between two latitude/longitude positions: what the
// rules measure, since the client's plane coordinates are not a metric map.
#pragma once

namespace pursuit {

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
};

// Great-circle distance in metres.
double GeoDistance(GeoPoint a, GeoPoint b);

// The step from a to b in local metres: east and north.
struct GeoStep {
  double east = 0;
  double north = 0;
};
GeoStep GeoOffset(GeoPoint a, GeoPoint b);

// Degrees clockwise from north, 0 to below 360, of a step east/north.
double Heading(GeoStep step);

}  // namespace pursuit
