// Reads the points of a GPX file: its track points in order, or its route points when it has
// no track.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "platform/map_view.h"

namespace pursuit {

struct GpxTrack {
  std::vector<GeoPoint> points;
};

// Nothing, with the reason in `error` (a line number where it helps), for a file that is not
// GPX, holds no points or has a point outside ±90 / ±180 degrees.
std::optional<GpxTrack> ReadGpxTrack(std::istream& in, std::string& error);

}  // namespace pursuit
