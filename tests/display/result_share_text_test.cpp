// The shared result: the winner and the catcher, the chase's length, every distance, the link
// to the replay.
#include "display/result_share_text.h"

#include <gtest/gtest.h>

#include "protocol/name_codec.h"

namespace pursuit {
namespace {

// The name goes in as Base64 while the expected texts show it plain, so the text is right only if
// the name is decoded. Metres come out as kilometres with two decimals: 1520 gives 1.52.
Player Named(const char* name, PlayerType type, float metres) {
  Player p;
  p.playerName = Base64Encode(name);
  p.playertype = type;
  p.traceLength = metres;
  return p;
}

// Minutes are not padded until there are hours: 905 s is 15:05 and 61 s is 1:01, but 3725 s is
// 1:02:05.
TEST(ResultShareTextTest, WinnerTimeAndDistances) {
  struct Case {
    const char* name;
    const char* team;
    const char* catcher;  // nullptr: absent
    double seconds;
    // Used only as the decimal mark of the distances; a comma gives 1,52 km.
    char separator;
    const char* link;
    const char* text;
  } const cases[] = {
      {"the Outlaw escaped", "outlaw", nullptr, 905, '.', "https://h/?watch=g1",
       "The Outlaw won, after 15:05.\nAnn: 1.52 km\nBo (Outlaw): 2.48 km\n"
       "Replay: https://h/?watch=g1"},
      {"a catch", "bountyHunter", "Ann", 61, '.', "https://pursuit.example:8443/?watch=g2",
       "The Bounty Hunters won, the Outlaw caught by Ann, after 1:01.\nAnn: 1.52 km\n"
       "Bo (Outlaw): 2.48 km\nReplay: https://pursuit.example:8443/?watch=g2"},
      {"hunters without a named catcher, no link", "bountyHunter", "", 3725, ',', "",
       "The Bounty Hunters won, after 1:02:05.\nAnn: 1,52 km\nBo (Outlaw): 2,48 km"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameData game;
    game.gameWinnerTeam = c.team;
    if (c.catcher)
      game.gameWinnerPlayer = Base64Encode(c.catcher);
    // The list has to exist before players are added through it, and the text names them in this
    // order.
    game.Players = std::vector<Player>{};
    game.Players->push_back(Named("Ann", PlayerType::bountyHunter, 1520));
    game.Players->push_back(Named("Bo", PlayerType::outlaw, 2480));
    EXPECT_EQ(ResultShareText(game, c.seconds, c.separator, c.link), c.text);
  }
}

}  // namespace
}  // namespace pursuit
