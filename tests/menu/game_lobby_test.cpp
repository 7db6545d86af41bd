/*
 * Drives the poll bookkeeping of a lobby through scripted sequences, and checks which game
 * statuses lead to the game scene. Begin hands out a visit number that goes back to End, and
 * NewVisit marks the move to another lobby. After every step the table says whether answers are
 * taken.
 */
#include "menu/game_lobby.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pursuit {
namespace {

// Steps on the polls: "b" begins a poll (named by its letter), "e" ends it, "n" is a new lobby.
TEST(GameLobbyTest, NoAnswerIsTakenWhileAPollOfALobbyLeftBehindIsOut) {
  struct Step {
    char what;
    char poll;
    bool takes;  // afterwards
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // In "left twice", A belongs to the first lobby and B to the second, so both are left behind in
  // the third; A's end still leaves B out, and B's end lets answers through again.
  const Case cases[] = {
      {"one lobby", {{'b', 'A', true}, {'e', 'A', true}}},
      {"left with a poll out", {{'b', 'A', true}, {'n', 0, false}, {'e', 'A', true}}},
      {"the new lobby's own poll does not count",
       {{'b', 'A', true}, {'n', 0, false}, {'b', 'B', false}, {'e', 'B', false}, {'e', 'A', true}}},
      {"two left behind",
       {{'b', 'A', true}, {'b', 'B', true}, {'n', 0, false}, {'e', 'A', false}, {'e', 'B', true}}},
      {"left twice",
       {{'b', 'A', true},
        {'n', 0, false},
        {'b', 'B', false},
        {'n', 0, false},
        {'e', 'A', false},
        {'e', 'B', true}}},
      {"nothing out when leaving", {{'b', 'A', true}, {'e', 'A', true}, {'n', 0, true}}},
  };
  for (const Case& c : cases) {
    LobbyStatusPolls polls;
    // Indexed by the poll's letter, so each poll ends with the number it began with, in whatever
    // order.
    int visitOf[128] = {};
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.what == 'b')
        visitOf[static_cast<int>(s.poll)] = polls.Begin();
      else if (s.what == 'e')
        polls.End(visitOf[static_cast<int>(s.poll)]);
      else
        polls.NewVisit();
      EXPECT_EQ(polls.TakesAnswers(), s.takes) << c.name << ", step " << i;
    }
  }
}

TEST(GameLobbyTest, PlayedAndFinishedGamesOpenTheGameScene) {
  struct Case {
    std::string status;
    bool opens;
  };
  // An empty or unknown status, such as 3, does not open the game scene.
  const Case cases[] = {{"0", false}, {"1", true}, {"2", true}, {"", false}, {"3", false}};
  for (const Case& c : cases)
    EXPECT_EQ(StatusOpensTheGame(c.status), c.opens) << c.status;
  EXPECT_EQ(GameStatusText(0), "In Lobby");
  EXPECT_EQ(GameStatusText(2), "Finished");
  EXPECT_EQ(GameStatusText(-1), "Unknown Status");
}

}  // namespace
}  // namespace pursuit
