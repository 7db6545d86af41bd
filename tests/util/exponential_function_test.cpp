#include "util/exponential_function.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pursuit {
namespace {

TEST(ExponentialFunctionTest, TheFactoriesHalveAndDoubleAsTheirSignsSay) {
  // Doubletime gives a base below 1, halftime one above: the names are the other way round.
  EXPECT_NEAR(ExponentialFunction::FromStartHalftime(8, 2).Calculate(2), 16, 1e-5);
  EXPECT_NEAR(ExponentialFunction::FromStartDoubletime(8, 2).Calculate(2), 4, 1e-5);
  EXPECT_FLOAT_EQ(ExponentialFunction::FromStartDoubletime(8, 2).Calculate(0), 8);
  EXPECT_NEAR(ExponentialFunction(3, 2).Calculate(2), 18, 1e-5);
  EXPECT_TRUE(std::isinf(ExponentialFunction::FromStartHalftime(1, 0).a));
}

}  // namespace
}  // namespace pursuit
