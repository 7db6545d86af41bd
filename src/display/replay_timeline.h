// The time line of one path for playing a chase back: its points put in time order, points
// without a time spread evenly between the timed points around them, and the position and
// recent tail at any moment. Plain functions, so the replay and its tests share them.
#pragma once

#include <optional>
#include <vector>

#include "platform/vector_math.h"

namespace pursuit {

// A path point as it comes: where, and when in seconds since the game's start if known.
struct ReplayPoint {
  Vec3 position;
  std::optional<double> seconds;
};

// Every point with a time, in time order (equal times keep their order).
struct ReplayTrack {
  std::vector<double> seconds;
  std::vector<Vec3> positions;
};

// `start` and `end` stand in for the missing timed neighbour of untimed points at the ends of
// the list (and for both when no point has a time).
ReplayTrack MakeReplayTrack(const std::vector<ReplayPoint>& points, double start, double end);

// Where the player was: between two points on the straight line, before the first point at
// the first, after the last at the last. Nothing when the track has no point.
std::optional<Vec3> PositionAt(const ReplayTrack& track, double seconds);

// The path walked during the `length` seconds up to `seconds`, oldest first, ending at the
// position then: what a fading tail draws.
std::vector<Vec3> TailAt(const ReplayTrack& track, double seconds, double length);

}  // namespace pursuit
