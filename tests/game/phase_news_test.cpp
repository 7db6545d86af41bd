/*
 * Checks which countdown message a player gets for the time since the game began, and how the
 * length of the head start is read from the parameters. CountdownNews() takes that time, the head
 * start, whether the game is over and the player's side, and gives either a message with its title
 * and seconds or nothing.
 */
#include "game/phase_news.h"

#include <gtest/gtest.h>

#include <string>

namespace pursuit {
namespace {

TEST(PhaseNewsTest, EachPhaseHasItsMessageTitleAndTime) {
  constexpr const char* kStandStill =
      "Bounty Hunters stand still while Outlaw moves during head start";
  constexpr const char* kHeadStartTitle = "Outlaw's Head Start Countdown";
  constexpr const char* kRevealTitle = "Outlaw's Reveal Countdown";
  struct Case {
    double elapsed;
    bool gameOver;
    bool hunter;
    const char* news;  // none: nothing shown
    // During the head start this is the time left: 120 - 100 = 20, and 120 + 30 = 150 when the
    // elapsed time is negative. From 120 s until just before 130 s it is a fixed 10, however late
    // the call.
    float seconds;
    const char* title;
  };
  // A head start of 120 s.
  const Case cases[] = {
      {0, false, true, kStandStill, 120, kHeadStartTitle},
      {100, false, true, kStandStill, 20, kHeadStartTitle},
      {100, false, false, kStandStill, 20, kHeadStartTitle},
      {119.5, true, true, kStandStill, 0.5f, kHeadStartTitle},  // over or not
      {-30, false, true, kStandStill, 150, kHeadStartTitle},    // a clock behind the backend's
      {120, false, true, "GO catch the Outlaw!", 10, kRevealTitle},
      {129.9, false, true, "GO catch the Outlaw!", 10, kRevealTitle},
      {125, false, false, "Run away from Bounty Hunters!", 10, kRevealTitle},
      {125, true, true, nullptr, 0, nullptr},
      {130, false, true, nullptr, 0, nullptr},
      {5000, false, false, nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    const auto news = CountdownNews(c.elapsed, 120, c.gameOver, c.hunter);
    const std::string at = "at " + std::to_string(c.elapsed);
    // No message must be an empty result, and the loop moves on before the checks below read
    // through it.
    if (!c.news) {
      EXPECT_FALSE(news) << at;
      continue;
    }
    ASSERT_TRUE(news) << at;
    EXPECT_STREQ(news->news, c.news) << at;
    EXPECT_FLOAT_EQ(news->seconds, c.seconds) << at;
    EXPECT_STREQ(news->description, c.title) << at;
  }
}

TEST(PhaseNewsTest, TheHeadStartIsAWholeNumberOfTheParameters) {
  StringMap parameters;
  EXPECT_FALSE(HeadStart(std::nullopt));  // not arrived yet
  EXPECT_FALSE(HeadStart(parameters));
  // A fraction is refused, not cut to 1, so the caller gets no head start instead of a wrong one.
  parameters.Set("paramHeadStart", "1.5");
  EXPECT_FALSE(HeadStart(parameters));
  parameters.Set("paramHeadStart", "90");
  EXPECT_EQ(HeadStart(parameters), 90);
}

}  // namespace
}  // namespace pursuit
