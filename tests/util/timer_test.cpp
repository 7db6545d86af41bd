/*
 * Checks how timers add up time on the clock their type selects, while the engine harness runs
 * frames of a set length. A timer joins one of the MessageEvents lists when it is built, counts
 * between Start and Stop, and leaves the list when it is destroyed. The tests run frames first,
 * then read elapsedSeconds or the lists' counts.
 */
#include "util/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine_harness.h"
#include "util/message_events.h"

namespace pursuit {
namespace {

using testing::EngineHarness;
using TimeType = Timer::TimeType;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.LoadScene("Startup",
                [](Scene& s) { s.CreateRoot("MessageEvents").AddComponent<MessageEvents>(); });
  }
  // 0.05 s frames: 2.5 fixed steps of 0.02 s each.
  EngineHarness h{0.05};
};

TEST_F(TimerTest, EachClockAddsItsOwnDurations) {
  h.engine().time().timeScale = 0.5;
  struct Case {
    TimeType type;
    float expected;
  };
  // 4 frames of 0.05 s of real time at half speed: 0.1 s of game time, so 5 fixed steps, each
  // 0.02 s of game time and 0.04 s of real time.
  const Case cases[] = {{TimeType::DeltaTime, 0.1f},
                        {TimeType::UnscaledDeltaTime, 0.2f},
                        {TimeType::FixedDeltaTime, 0.1f},
                        {TimeType::FixedUnscaledDeltaTime, 0.2f}};
  std::vector<std::unique_ptr<Timer>> timers;
  for (const Case& c : cases) {
    timers.push_back(std::make_unique<Timer>(h.engine(), c.type));
    timers.back()->Start();
  }
  // Built but not started, so the four frames must leave it at exactly zero.
  Timer stopped(h.engine(), TimeType::DeltaTime);
  h.Frame(4);
  for (std::size_t i = 0; i < timers.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].type));
    EXPECT_NEAR(timers[i]->elapsedSeconds, cases[i].expected, 1e-5);
  }
  EXPECT_EQ(stopped.elapsedSeconds, 0.0f);
}

TEST_F(TimerTest, StoppingAndStartingAgainAddsUpTheRunningStretches) {
  Timer timer(h.engine(), TimeType::DeltaTime);
  timer.Start();
  h.Frame(40);  // 2 s
  timer.Stop();
  // One second passes while stopped. Counting it would give 4 s, and a Start that cleared the
  // total would give 1 s.
  h.Frame(20);
  timer.Start();
  h.Frame(20);  // 1 s
  EXPECT_NEAR(timer.elapsedSeconds, 3.0f, 1e-4);
}

TEST_F(TimerTest, ATypeOutsideTheFourNeverAdvancesAndNeverFails) {
  const std::size_t perFrame = MessageEvents::Lists(h.engine()).UpdateEvent.Count();
  const std::size_t perStep = MessageEvents::Lists(h.engine()).FixedUpdateEvent.Count();
  // Building and starting a timer with an unknown type must not throw and must join neither list,
  // while TimeChange, asked directly for the same type, does throw.
  Timer odd(h.engine(), static_cast<TimeType>(7));
  odd.Start();
  EXPECT_EQ(MessageEvents::Lists(h.engine()).UpdateEvent.Count(), perFrame);
  EXPECT_EQ(MessageEvents::Lists(h.engine()).FixedUpdateEvent.Count(), perStep);
  h.Frame(5);
  EXPECT_EQ(odd.elapsedSeconds, 0.0f);
  try {
    Timer::TimeChange(h.engine(), static_cast<TimeType>(7));
    ADD_FAILURE() << "TimeChange accepted an unknown type";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Unimplemented TimeType");
  }
}

TEST_F(TimerTest, ATimerIsTickedExactlyAsLongAsItLives) {
  const std::size_t before = MessageEvents::Lists(h.engine()).UpdateEvent.Count();
  auto timer = std::make_unique<Timer>(h.engine(), TimeType::UnscaledDeltaTime);
  auto fixed = std::make_unique<Timer>(h.engine(), TimeType::FixedDeltaTime);
  // One more, not two: the FixedDeltaTime timer does not go on this list.
  EXPECT_EQ(MessageEvents::Lists(h.engine()).UpdateEvent.Count(), before + 1);
  timer->Start();
  h.Frame(2);
  EXPECT_NEAR(timer->elapsedSeconds, 0.1f, 1e-6);
  timer.reset();
  fixed.reset();
  EXPECT_EQ(MessageEvents::Lists(h.engine()).UpdateEvent.Count(), before);
  // Compared with zero rather than an earlier count, so nothing else in this scene may listen for
  // fixed updates.
  EXPECT_EQ(MessageEvents::Lists(h.engine()).FixedUpdateEvent.Count(), 0u);
}

}  // namespace
}  // namespace pursuit
