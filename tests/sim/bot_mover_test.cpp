/*
 * Checks BotMover one step at a time: a test fills a BotView by hand, calls Step with a time of 1
 * and measures the position returned. A walk of several steps exists just where a test writes that
 * position back into view.self.
 */
#include "sim/bot_mover.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

double Distance(Metres a, Metres b) {
  return (a - b).Length();
}

TEST(BotMover, OutlawRunsFromTheHuntersItFeels) {
  BotMover mover(2, 1);
  BotView view;
  view.outlaw = true;
  view.self = {0, 0};
  view.hunters = {{30, 0}, {0, 40}};
  view.radius = 500;
  const Metres next = mover.Step(view, 1);
  EXPECT_NEAR(Distance(next, view.self), 2, 1e-9);
  // The hunters stand 30 and 40 away on different axes, so the step must gain on both at once.
  for (const Metres& h : view.hunters)
    EXPECT_GT(Distance(next, h), Distance(view.self, h));
}

TEST(BotMover, HunterWalksToTheLastRevealAndStopsThere) {
  BotMover mover(2.5, 1);
  BotView view;
  view.self = {0, 0};
  view.lastReveal = Metres{100, 0};
  const Metres next = mover.Step(view, 1);
  EXPECT_NEAR(next.east, 2.5, 1e-9);
  EXPECT_NEAR(next.north, 0, 1e-9);
  // One metre short with a stride of 2.5: an uncut step would end at 101.5.
  view.self = {99, 0};
  const Metres arrived = mover.Step(view, 1);
  EXPECT_NEAR(arrived.east, 100, 1e-9);
}

TEST(BotMover, HunterGoesForTheOutlawInSightRatherThanTheReveal) {
  BotMover mover(2, 1);
  BotView view;
  view.self = {0, 0};
  view.lastReveal = Metres{100, 0};
  view.inSight = Metres{0, -20};
  const Metres next = mover.Step(view, 1);
  EXPECT_NEAR(next.north, -2, 1e-9);
}

TEST(BotMover, HunterStandsStillDuringTheHeadStart) {
  BotMover mover(2, 1);
  BotView view;
  view.self = {10, 20};
  view.lastReveal = Metres{100, 0};
  view.standStill = true;
  const Metres next = mover.Step(view, 1);
  EXPECT_EQ(next.east, 10);
  EXPECT_EQ(next.north, 20);
}

TEST(BotMover, NobodyLeavesThePlayArea) {
  // An Outlaw chased towards the edge, and a wanderer, for a long walk.
  for (bool outlaw : {true, false}) {
    BotMover mover(3, 7);
    BotView view;
    view.outlaw = outlaw;
    view.radius = 100;
    view.self = {0, 0};
    for (int i = 0; i < 2000; ++i) {
      // The pursuer is put back 5 behind before each step, so it never falls behind. Unchecked,
      // 2000 steps of 3 would reach 6000, far past the radius of 100.
      view.hunters = {view.self - Metres{5, 0}};
      view.self = mover.Step(view, 1);
      ASSERT_LE(view.self.Length(), BotMover::kKeepInside * view.radius + 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace pursuit
