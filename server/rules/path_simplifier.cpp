/*
 * Thins a recorded path and measures path length. SimplifyPath projects the points to metres
 * around the first one, then splits spans at their farthest point until those between two kept
 * points lie within the tolerance. It returns original points, not projected ones, in their order.
 */
#include "rules/path_simplifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rules/geo_distance.h"

namespace pursuit {
namespace {

struct Local {
  double east = 0;
  double north = 0;
};

// Distance of p from the segment a-b.
double SegmentDistance(Local p, Local a, Local b) {
  const double dx = b.east - a.east;
  const double dy = b.north - a.north;
  const double length2 = dx * dx + dy * dy;
  double t = 0;
  // Clamping measures to the segment, not its endless line; when a and b coincide, t stays 0 and
  // the distance is to a.
  if (length2 > 0)
    t = std::clamp(((p.east - a.east) * dx + (p.north - a.north) * dy) / length2, 0.0, 1.0);
  return std::hypot(p.east - (a.east + t * dx), p.north - (a.north + t * dy));
}

}  // namespace

std::vector<TracePoint> SimplifyPath(const std::vector<TracePoint>& path, double toleranceMetres) {
  if (path.size() < 3)
    return path;
  const GeoPoint origin{path.front().latitude, path.front().longitude};
  std::vector<Local> local;
  local.reserve(path.size());
  for (const auto& p : path) {
    const GeoStep s = GeoOffset(origin, {p.latitude, p.longitude});
    local.push_back({s.east, s.north});
  }
  std::vector<bool> keep(path.size(), false);
  keep.front() = keep.back() = true;
  // An explicit stack: an hour of points would recurse deep on a straight walk.
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, path.size() - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    double farthest = -1;
    std::size_t index = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = SegmentDistance(local[i], local[first], local[last]);
      if (d > farthest) {
        farthest = d;
        index = i;
      }
    }
    // With a tolerance of 3, inner distances 2 and 5 keep the second point and split there.
    // Adjacent ends leave farthest at -1, so they are not split for any tolerance from 0 up.
    if (farthest > toleranceMetres) {
      keep[index] = true;
      spans.emplace_back(first, index);
      spans.emplace_back(index, last);
    }
  }
  // The stack visits spans out of path order, so the flags restore it.
  std::vector<TracePoint> simplified;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (keep[i])
      simplified.push_back(path[i]);
  return simplified;
}

double PathLength(const std::vector<TracePoint>& path) {
  double length = 0;
  for (std::size_t i = 1; i < path.size(); ++i)
    length += GeoDistance({path[i - 1].latitude, path[i - 1].longitude},
                          {path[i].latitude, path[i].longitude});
  return length;
}

}  // namespace pursuit
