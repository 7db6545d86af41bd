#include "util/function_animation.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "util/constant_function.h"
#include "util/cubic_function.h"
#include "util/message_events.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

// f(x) = x, so the value shows the argument played.
const CubicFunction kIdentity(0, 0, 1, 0);

class FunctionAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.LoadScene("Startup",
                [](Scene& s) { s.CreateRoot("MessageEvents").AddComponent<MessageEvents>(); });
  }
  // Runs frames of 0.05 s up to the given seconds of timer time.
  void Run(float seconds) { h.Frame(static_cast<int>(seconds / 0.05f + 0.5f)); }
  EngineHarness h{0.05};
};

TEST_F(FunctionAnimationTest, AOnceThroughAnimationHoldsAtBothEndsOfItsStretch) {
  struct Case {
    float speed, offset, seconds, expected;
  };
  const Case cases[] = {
      {1, 0, 0, 0},           {1, 0, 0.1f, 0.1f},
      {1, 0, 0.5f, 0.2f},     {2, 0, 0.1f, 0.2f},  // speed 2 reaches the end after duration / 2
      {-1, 0.3f, 0.2f, 0.3f},                      // a negative speed holds at the offset
      {1, 0.3f, 0.1f, 0.4f},  {1, 0.3f, 1, 0.5f},
  };
  for (const Case& c : cases) {
    FunctionAnimation animation(h.engine(), kIdentity, 0.2f, c.speed, c.offset, true, false);
    Run(c.seconds);
    EXPECT_NEAR(animation.Value(), c.expected, 1e-5)
        << "speed " << c.speed << ", offset " << c.offset << ", after " << c.seconds << " s";
  }
}

TEST_F(FunctionAnimationTest, ARepeatingAnimationStartsOverEveryDuration) {
  FunctionAnimation animation(h.engine(), kIdentity, 0.2f, 1, 1, true, true);
  Run(0.15f);
  EXPECT_NEAR(animation.Value(), 1.15f, 1e-5);
  Run(0.1f);
  EXPECT_NEAR(animation.Value(), 1.05f, 1e-5);
  FunctionAnimation backwards(h.engine(), kIdentity, 0.2f, -1, 1, true, true);
  Run(0.05f);
  // The remainder keeps the sign of the played time.
  EXPECT_NEAR(backwards.Value(), 0.95f, 1e-5);
}

TEST_F(FunctionAnimationTest, PauseHoldsTheValueAndCopiesShareTheClock) {
  FunctionAnimation animation(h.engine(), kIdentity, 10, 1, 0, false, false);
  Run(0.1f);
  EXPECT_EQ(animation.Value(), 0.0f);  // made paused
  animation.Play();
  Run(0.1f);
  const FunctionAnimation copy = animation;
  animation.Pause();
  Run(0.2f);
  EXPECT_NEAR(animation.Value(), 0.1f, 1e-5);
  EXPECT_NEAR(copy.Value(), 0.1f, 1e-5);
}

TEST_F(FunctionAnimationTest, TheConstantAnimationOfTheButtonsIsAlwaysOne) {
  FunctionAnimation animation(h.engine(), ConstantFunction(1), 0, 1, 0, true, false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(animation.Value(), 1.0f);
    Run(0.5f);
  }
  FunctionAnimation repeating(h.engine(), kIdentity, 0, 1, 0, true, true);
  Run(0.05f);
  EXPECT_TRUE(std::isnan(repeating.Value()));  // duration 0 has no remainder
}

}  // namespace
}  // namespace pursuit
