// Fewer points for the paths sent at the end of a game: a line simplification (Douglas-Peucker)
// that keeps every point farther than the tolerance from the simplified line.
#pragma once

#include <vector>

#include "store/store_records.h"

namespace pursuit {

// Keeps the first and the last point; measures in local metres of latitude and longitude.
std::vector<TracePoint> SimplifyPath(const std::vector<TracePoint>& path, double toleranceMetres);

// The length in metres of the path as reported, point to point.
double PathLength(const std::vector<TracePoint>& path);

}  // namespace pursuit
