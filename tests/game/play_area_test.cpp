/*
 * Checks the warning for a player outside the play area and the test for whether the area's centre
 * has changed. Both functions depend only on their arguments, so the blinking follows the count of
 * answers and not a timer.
 */
#include "game/play_area.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(PlayAreaTest, OutsideTheAreaTheBorderBlinksAndTheWarningRepeats) {
  Player outside;
  outside.outOfBounds = 1;
  const Player inside;
  struct Case {
    const Player* me;
    bool gameOver;
    int answers;
    bool warn;
    float green;
  };
  const Case cases[] = {
      {&outside, false, 2, true, 1},  {&outside, false, 3, true, 0},
      {&outside, false, 4, true, 1},  {&outside, true, 2, false, 0},  // the game is over
      {&inside, false, 2, false, 0},  {nullptr, false, 2, false, 0},  // not in the game
      {&outside, false, -1, true, 0},
  };
  for (const Case& c : cases) {
    // The count's parity picks the colour: 2 and 4 give green 1, a yellow border, while 3 and -1
    // give green 0, a red one.
    const EdgeWarning w = EdgeWarningFor(c.me, c.gameOver, c.answers);
    EXPECT_EQ(w.warn, c.warn) << c.answers;
    EXPECT_EQ(w.border, (Color{1, c.green, 0, 0.3f})) << c.answers;
  }
}

TEST(PlayAreaTest, TheMapMovesOnlyWithTheCentre) {
  GameData game;
  game.centerLatitude = 55.0f;
  game.centerLongitude = 12.0f;
  EXPECT_FALSE(CentreMoved(55.0f, 12.0f, game));
  // The step of 0.00001 degrees is still larger than a float's spacing at 12 and at 55, so the
  // values really differ.
  EXPECT_TRUE(CentreMoved(55.0f, 12.00001f, game));
  EXPECT_TRUE(CentreMoved(55.00001f, 12.0f, game));
  EXPECT_TRUE(CentreMoved(0, 0, game));  // a new visit
}

}  // namespace
}  // namespace pursuit
