/*
 * Checks the functions that turn a finished game into text: the winner's lines, the decision that
 * a game has just ended, and the table of distances walked. They work on plain GameData and Player
 * values, so no scene or engine is needed, and each test fills in only the fields its function
 * depends on.
 */
#include "game/game_over_panel.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(GameOverPanelTest, TheResultNamesTheWinnersAndTheCatcher) {
  struct Case {
    OptionalString team;
    OptionalString catcher;  // Base64, as the backend sends it
    GameOverTexts texts;
  };
  const Case cases[] = {
      {"outlaw", std::nullopt, {"Outlaw won! Game ended", "Game won by\nOutlaw", ""}},
      // The Outlaw's win names no catcher, also when one is sent.
      {"outlaw", "w4VzZQ==", {"Outlaw won! Game ended", "Game won by\nOutlaw", ""}},
      {"bountyHunters", std::nullopt, {"Bounty Hunters won!", "Game won by\nBounty Hunters", ""}},
      {"bountyHunters", "", {"Bounty Hunters won!", "Game won by\nBounty Hunters", ""}},
      {"bountyHunters",
       "w4VzZQ==",
       {"Bounty Hunters won! Found by \xc3\x85se", "Game won by\nBounty Hunters",
        "Outlaw caught by\n\xc3\x85se"}},
  };
  // The catcher tells apart cases with the same team, so it labels the failures; "-" stands for
  // none sent, which differs from an empty one.
  for (const Case& c : cases) {
    GameData game;
    game.gameWinnerTeam = c.team;
    game.gameWinnerPlayer = c.catcher;
    const GameOverTexts texts = GameOverTextsFor(game);
    EXPECT_EQ(texts.news, c.texts.news) << c.catcher.value_or("-");
    EXPECT_EQ(texts.winner, c.texts.winner) << c.catcher.value_or("-");
    EXPECT_EQ(texts.condition, c.texts.condition) << c.catcher.value_or("-");
  }
}

TEST(GameOverPanelTest, OnlyANamedWinnerEndsAGameThatIsStillOn) {
  struct Case {
    OptionalString team;
    bool gameOver;
    bool ends;
  };
  const Case cases[] = {{std::nullopt, false, false},
                        {"", false, false},
                        {"outlaw", false, true},
                        {"bountyHunters", false, true},
                        {"outlaw", true, false}};
  // A team that is missing or empty ends nothing, and a game already over does not end a second
  // time, so repeated answers with the same winner have no further effect.
  for (const Case& c : cases) {
    GameData game;
    game.gameWinnerTeam = c.team;
    EXPECT_EQ(EndsTheGame(game, c.gameOver), c.ends) << c.team.value_or("-") << c.gameOver;
  }
}

TEST(GameOverPanelTest, TheDistanceTableHasALineAPlayer) {
  std::vector<Player> list(2);
  list[0].playerName = "w4VzZQ==";  // "Åse"
  list[0].traceLength = 1234;
  list[1].traceLength = 10;  // and no name
  EXPECT_FALSE(AnyPath(list));
  // The trace exists from the start but is empty, so AnyPath() has to look for points in it; one
  // player with a point is enough.
  list[1].trace->emplace_back();
  EXPECT_TRUE(AnyPath(list));
  const DistanceTable table = DistanceTableOf(list, ',');
  // The player without a name still gets an empty line, which keeps the names level with their
  // distances.
  EXPECT_EQ(table.names, "\xc3\x85se\n\n");
  // Metres become kilometres with two decimals and the mark passed in: 1234 gives 1,23 and 10
  // gives 0,01.
  EXPECT_EQ(table.distances, "1,23 km\n0,01 km\n");
}

}  // namespace
}  // namespace pursuit
