/*
 * Checks that CubicFunction::Fit finds a, b, c and d of ax³ + bx² + cx + d from two points and the
 * slopes h1 and h2 there, and what equal x values give.
 */
#include "util/cubic_function.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(CubicFunctionTest, FitGoesThroughBothPointsWithTheGivenSlopes) {
  struct Case {
    Vec2 v1, v2;
    float h1, h2;
    float a, b, c, d;
  };
  // In the second case x = 0.2 gives −0.2 + 0.2 + 0.2 + 0.8 = 1, with slope −3 + 2 + 1 = 0 as
  // asked.
  const Case cases[] = {
      {{0, 0}, {0.5f, 1}, 0, 0, -16, 12, 0, 0},
      {{0, 0.8f}, {0.2f, 1}, 1, 0, -25, 5, 1, 0.8f},
      {{1, 2}, {3, 5}, 0, 0, -0.75f, 4.5f, -6.75f, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "Fit((" << k.v1.x << ", " << k.v1.y << "), (" << k.v2.x
                                    << ", " << k.v2.y << "), " << k.h1 << ", " << k.h2 << ")");
    const CubicFunction f = CubicFunction::Fit(k.v1, k.v2, k.h1, k.h2);
    EXPECT_NEAR(f.a, k.a, 1e-4);
    EXPECT_NEAR(f.b, k.b, 1e-4);
    EXPECT_NEAR(f.c, k.c, 1e-4);
    EXPECT_NEAR(f.d, k.d, 1e-5);
    EXPECT_NEAR(f.Calculate(k.v1.x), k.v1.y, 1e-5);
    EXPECT_NEAR(f.Calculate(k.v2.x), k.v2.y, 1e-5);
  }
}

TEST(CubicFunctionTest, TheFirstFitIsTheSmoothStepOverHalfASecond) {
  const CubicFunction f = CubicFunction::Fit({0, 0}, {0.5f, 1}, 0, 0);
  for (float x : {0.1f, 0.25f, 0.4f}) {
    const float u = x / 0.5f;
    EXPECT_NEAR(f.Calculate(x), 3 * u * u - 2 * u * u * u, 1e-6) << x;
  }
}

TEST(CubicFunctionTest, EqualXGiveValuesThatAreNotNumbers) {
  // Fit does not refuse two points with the same x; the coefficient a is then not finite, so the x
  // values must differ for a usable curve.
  const CubicFunction f = CubicFunction::Fit({1, 0}, {1, 1}, 0, 0);
  EXPECT_FALSE(std::isfinite(f.a));
}

}  // namespace
}  // namespace pursuit
