#include "display/replay_timeline.h"

#include <algorithm>
#include <numeric>

namespace pursuit {
namespace {

Vec3 Between(Vec3 a, Vec3 b, double share) {
  return a + (b - a) * static_cast<float>(share);
}

// Index of the first point later than `seconds`.
std::size_t After(const ReplayTrack& track, double seconds) {
  return static_cast<std::size_t>(
      std::upper_bound(track.seconds.begin(), track.seconds.end(), seconds) -
      track.seconds.begin());
}

}  // namespace

ReplayTrack MakeReplayTrack(const std::vector<ReplayPoint>& points, double start, double end) {
  const std::size_t n = points.size();
  std::vector<double> times(n);
  // Each run of untimed points shares the gap between the timed points (or the ends) around it.
  std::size_t i = 0;
  while (i < n) {
    if (points[i].seconds) {
      times[i] = *points[i].seconds;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && !points[j].seconds)
      ++j;
    const double from = i > 0 ? times[i - 1] : start;
    const double to = j < n ? *points[j].seconds : end;
    // With a timed point on each side the run lies strictly inside; at an open end the last
    // untimed point reaches the end itself.
    const double steps = static_cast<double>(j - i) + (j < n ? 1 : 0) + (i > 0 ? 0 : -1);
    for (std::size_t k = i; k < j; ++k) {
      const double step = static_cast<double>(k - i) + (i > 0 ? 1 : 0);
      times[k] = steps > 0 ? from + (to - from) * step / steps : from;
    }
    i = j;
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  ReplayTrack track;
  track.seconds.reserve(n);
  track.positions.reserve(n);
  for (std::size_t k : order) {
    track.seconds.push_back(times[k]);
    track.positions.push_back(points[k].position);
  }
  return track;
}

std::optional<Vec3> PositionAt(const ReplayTrack& track, double seconds) {
  if (track.positions.empty())
    return std::nullopt;
  const std::size_t next = After(track, seconds);
  if (next == 0)
    return track.positions.front();
  if (next == track.positions.size())
    return track.positions.back();
  const double t0 = track.seconds[next - 1];
  const double t1 = track.seconds[next];
  return Between(track.positions[next - 1], track.positions[next], (seconds - t0) / (t1 - t0));
}

std::vector<Vec3> TailAt(const ReplayTrack& track, double seconds, double length) {
  std::vector<Vec3> tail;
  const auto from = PositionAt(track, seconds - length);
  if (!from)
    return tail;
  tail.push_back(*from);
  const std::size_t first = After(track, seconds - length);
  const std::size_t last = After(track, seconds);
  for (std::size_t k = first; k < last; ++k)
    tail.push_back(track.positions[k]);
  tail.push_back(*PositionAt(track, seconds));
  return tail;
}

}  // namespace pursuit
