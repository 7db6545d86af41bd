/*
 * Checks the countdown to the end of the head start and then to each reveal, shown as a label and
 * a bar's fill. A test writes the two periods into the Session as strings, and At moves the
 * Session's start time so that the next frame falls on a chosen elapsed time. That frame updates
 * the timer, so Parameters has to be called before At.
 */
#include "display/timer_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "game/client_script.h"
#include "menu/session.h"
#include "platform/image.h"

namespace pursuit {
namespace {

class TimerScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Session::Of(h.engine()).parameters.reset();
    Session::Of(h.engine()).startTime = kEarliestDateTime;
    h.LoadScene("S", [&](Scene& s) {
      GameObject& o = s.CreateRoot("CountdownTimer");
      timer = &o.AddComponent<TimerScript>();
      // Neither this fill nor the label below is a value the countdown cases expect, so a test can
      // tell whether the timer has written to them.
      o.AddChild("Bar").AddComponent<Image>().fillAmount = 0.25f;
      o.AddChild("Label").AddComponent<Text>().text = "from the scene";
    });
  }
  void TearDown() override { Session::Of(h.engine()).parameters.reset(); }
  void Parameters(const std::string& headStart, const std::string& reveal) {
    StringMap p;
    p.Set("paramHeadStart", headStart);
    p.Set("paramRevealTime", reveal);
    Session::Of(h.engine()).parameters = p;
  }
  // The next frame sees an elapsed game time of E seconds.
  void At(double E) {
    // The frame run below first moves the clock on by the harness's 0.5 s, so the start time is
    // counted back from there. This step must match the frame length given to h.
    const auto next = h.clock().UtcNow() + std::chrono::milliseconds(500);
    Session::Of(h.engine()).startTime =
        next -
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(E));
    h.Frame();
  }
  // Frames of exactly half a second keep the simulated UTC clock on whole microseconds.
  testing::EngineHarness h{0.5};
  TimerScript* timer = nullptr;
};

TEST_F(TimerScriptTest, HeadStartThenRevealCountdown) {
  Parameters("60", "120");
  struct Case {
    double E;
    std::string label;
    float fill;
  };
  // Seconds left are rounded up and the bar follows the rounded value: at 59.9 s, 0.1 s is left,
  // giving 1s and 1/60. At 180 s, 60 + 120, a new reveal period begins. Before the start the fill
  // may pass 1: at -2.5 s, 62.5 s left gives 63/60.
  const Case cases[] = {{0, "60s", 1},
                        {59.9, "1s", 1.0f / 60},
                        {60, "120s", 1},
                        {60.5, "120s", 1},
                        {61, "119s", 119.0f / 120},
                        {180, "120s", 1},
                        {-2.5, "63s", 63.0f / 60}};
  for (const Case& c : cases) {
    At(c.E);
    EXPECT_EQ(timer->GetText()->text, c.label) << c.E;
    EXPECT_NEAR(timer->Bar()->fillAmount, c.fill, 1e-4) << c.E;
  }
  EXPECT_FLOAT_EQ(timer->headStart, 60);
}

TEST_F(TimerScriptTest, ShortRevealPeriodAndFractionalPeriods) {
  Parameters("10", "30");
  At(39.99);
  EXPECT_EQ(timer->GetText()->text, "1s");
  EXPECT_NEAR(timer->Bar()->fillAmount, 1.0f / 30, 1e-5);
  Parameters("10", "2.5");
  // A full fractional period is shown as it is, 2.5s, and not rounded up to 3.
  At(10);
  EXPECT_EQ(timer->GetText()->text, "2.5s");
  // Written by a creator whose device uses a decimal comma.
  Parameters("20,5", "3,5");
  At(0);
  EXPECT_EQ(timer->GetText()->text, "20.5s");
  At(20.5);
  EXPECT_EQ(timer->GetText()->text, "3.5s");
}

TEST_F(TimerScriptTest, KeepsTheSceneDisplayUntilItCanCount) {
  h.Frame();
  EXPECT_EQ(timer->GetText()->text, "from the scene");
  // Parameters known, but no game state yet, then a missing key, then a zero period.
  Parameters("60", "120");
  h.Frame();
  Parameters("60", "soon");
  At(10);
  Parameters("0", "120");
  // One second before the start the head start is still running, and its length of 0 would be the
  // bar's divisor.
  At(-1);
  EXPECT_EQ(timer->GetText()->text, "from the scene");
  EXPECT_FLOAT_EQ(timer->Bar()->fillAmount, 0.25f);
}

// No frame runs here: SetHeadStart sets the field by itself, and without parameters it is 0.
TEST_F(TimerScriptTest, ParameterHandlerTakesTheHeadStart) {
  timer->SetHeadStart(std::nullopt);
  EXPECT_FLOAT_EQ(timer->headStart, 0);
  StringMap p;
  p.Set("paramHeadStart", "45");
  timer->SetHeadStart(p);
  EXPECT_FLOAT_EQ(timer->headStart, 45);
}

}  // namespace
}  // namespace pursuit
