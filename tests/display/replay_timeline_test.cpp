// The replay's time line on small paths: the order of the points, the times given to points
// that have none, and the positions and tails in between.
#include "display/replay_timeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace pursuit {
namespace {

constexpr std::nullopt_t kNoTime = std::nullopt;

// A point at (x, 0) with or without a time.
ReplayPoint At(float x, std::optional<double> seconds) {
  return {{x, 0, 0}, seconds};
}

struct TrackCase {
  const char* name;
  std::vector<ReplayPoint> points;
  // The track's times and x positions, worked out by hand; the game runs from 0 to 100.
  std::vector<double> seconds;
  // Entry i of xs and of seconds belong to the same point, so the two lists together prove the
  // order and the times.
  std::vector<float> xs;
};

// Untimed points split the gap between their timed neighbours into equal steps: three between 0 s
// and 40 s get 10, 20 and 30. At an open end the game's own bound stands in for the missing
// neighbour, and the outermost point lands on it: 50, 75, 100. A lone untimed point takes the
// start, 0.
TEST(ReplayTimelineTest, OrdersPointsAndTimesTheUntimedOnes) {
  const TrackCase cases[] = {
      {"timed, in order", {At(1, 10), At(2, 20), At(3, 40)}, {10, 20, 40}, {1, 2, 3}},
      {"timed, out of order", {At(3, 40), At(1, 10), At(2, 20)}, {10, 20, 40}, {1, 2, 3}},
      {"equal times keep their order", {At(5, 10), At(6, 10)}, {10, 10}, {5, 6}},
      {"one untimed between two timed",
       {At(1, 10), At(2, kNoTime), At(3, 30)},
       {10, 20, 30},
       {1, 2, 3}},
      {"three untimed between two timed",
       {At(1, 0), At(2, kNoTime), At(3, kNoTime), At(4, kNoTime), At(5, 40)},
       {0, 10, 20, 30, 40},
       {1, 2, 3, 4, 5}},
      {"untimed at the start run from the game's start",
       {At(1, kNoTime), At(2, kNoTime), At(3, 50)},
       {0, 25, 50},
       {1, 2, 3}},
      {"untimed at the end run to the game's end",
       {At(1, 50), At(2, kNoTime), At(3, kNoTime)},
       {50, 75, 100},
       {1, 2, 3}},
      {"no times at all spread over the game",
       {At(1, kNoTime), At(2, kNoTime), At(3, kNoTime)},
       {0, 50, 100},
       {1, 2, 3}},
      {"one point without a time", {At(7, kNoTime)}, {0}, {7}},
      {"one point with a time", {At(7, 30)}, {30}, {7}},
      {"untimed between timed ones that come out of order",
       {At(3, 60), At(4, kNoTime), At(1, 20)},
       {20, 40, 60},
       {1, 4, 3}},
      {"no points", {}, {}, {}},
  };
  for (const TrackCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplayTrack track = MakeReplayTrack(c.points, 0, 100);
    // Compared exactly, which holds because every expected time is a whole number that a double
    // stores without rounding.
    EXPECT_EQ(track.seconds, c.seconds);
    std::vector<float> xs;
    for (const Vec3& p : track.positions)
      xs.push_back(p.x);
    EXPECT_EQ(xs, c.xs);
  }
}

// A moment between two points is a linear share of the leg: 12.5 s is a quarter of the way from 10
// s to 20 s, so x is 2.5. The last two points share x 10, so the marker stands still from 20 s to
// 30 s. Outside the track's times the nearest end holds.
TEST(ReplayTimelineTest, PositionBetweenPointsAndBeyondTheEnds) {
  const ReplayTrack track = MakeReplayTrack({At(0, 10), At(10, 20), At(10, 30)}, 0, 100);
  struct {
    double seconds;
    float x;
  } const cases[] = {{0, 0}, {10, 0}, {12.5, 2.5}, {15, 5}, {20, 10}, {25, 10}, {99, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const auto at = PositionAt(track, c.seconds);
    ASSERT_TRUE(at.has_value());
    EXPECT_FLOAT_EQ(at->x, c.x);
  }
  EXPECT_FALSE(PositionAt(ReplayTrack{}, 5).has_value());
  // A single point holds at any moment, here 40 s before its own time.
  EXPECT_FLOAT_EQ(PositionAt(MakeReplayTrack({At(4, 50)}, 0, 100), 10)->x, 4);
}

TEST(ReplayTimelineTest, TailHoldsTheRecentPathEndingAtTheMarker) {
  // Each point's x equals its time, so the expected tails read directly as moments.
  const ReplayTrack track = MakeReplayTrack({At(0, 0), At(10, 10), At(20, 20), At(30, 30)}, 0, 100);
  struct {
    const char* name;
    double seconds;
    double length;
    std::vector<float> xs;
  } const cases[] = {
      {"across one point", 15, 10, {5, 10, 15}}, {"across two points", 25, 20, {5, 10, 20, 25}},
      {"inside one leg", 13, 2, {11, 13}},       {"before the path starts", -5, 10, {0, 0}},
      {"after the path ends", 50, 5, {30, 30}},
  };
  // The tail covers the length seconds up to the moment, with both ends interpolated and the
  // points inside kept: 15 s with length 10 starts at 5, passes 10 and ends at 15. Off the path
  // both ends clamp to the same place, so it still has two points, as 30 and 30 for 50 s.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> xs;
    for (const Vec3& p : TailAt(track, c.seconds, c.length))
      xs.push_back(p.x);
    EXPECT_EQ(xs, c.xs);
  }
  EXPECT_TRUE(TailAt(ReplayTrack{}, 5, 10).empty());
}

}  // namespace
}  // namespace pursuit
