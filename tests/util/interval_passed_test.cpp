#include "util/interval_passed.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(IntervalPassedTest, TrueOnTheFrameThatCrossesAPeriodBoundary) {
  struct Case {
    double period, t, d;
    bool expected;
  };
  const Case cases[] = {
      {2, 5.99, 0.016, false},                     // before the boundary at 6
      {2, 6.00, 0.016, true},                      // lands on it
      {2, 6.01, 0.016, true},                      // crosses it
      {2, 6.03, 0.016, false},                     // the next frame
      {2, 10.5, 4.6, true},                        // a stall over two boundaries: one true frame
      {1, 0.0, 0.0, false},                        // the first frame
      {0.5, 1.26, 0.02, false}, {0, 3, 1, false},  // no period, no polling
      {-1, 3, 1, false},
  };
  for (const Case& c : cases) {
    Time time;
    time.unscaledTime = c.t;
    time.unscaledDeltaTime = c.d;
    time.timeScale = 0;  // game time must not matter
    EXPECT_EQ(IntervalPassed(c.period, time), c.expected)
        << "period " << c.period << " t " << c.t << " d " << c.d;
  }
}

TEST(IntervalPassedTest, OneTrueFramePerPeriodAtSixtyFramesPerSecond) {
  Time time;
  int passes = 0;
  for (int frame = 1; frame <= 600; ++frame) {
    time.unscaledDeltaTime = 1.0 / 60;
    time.unscaledTime = frame / 60.0;
    passes += IntervalPassed(2, time) ? 1 : 0;
  }
  EXPECT_EQ(passes, 5);  // at 2, 4, 6, 8 and 10 s
}

}  // namespace
}  // namespace pursuit
