// The functions of the backend on a real store of each kind, with a clock the test moves:
// joining, starting, the Outlaw, items, pings, the end of a game and its statistics, the
// nearby list, the following game, and a restart in the middle of a game.
#include "rules/game_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include "engine_harness.h"

#include "log/server_log.h"
#include "protocol/date_time.h"
#include "protocol/wire_encoder.h"
#include "rules/path_simplifier.h"
#include "rules/request_refused.h"
#include "store_kinds.h"

namespace pursuit {
namespace {

using testing::StoreKind;

const std::string kAnn = "a0000000-0000-4000-8000-000000000001";
const std::string kBob = "b0000000-0000-4000-8000-000000000002";
const std::string kCid = "c0000000-0000-4000-8000-000000000003";
const char* const kHome = "198.51.100.7";  // the players' Wi-Fi

double North(double metres) {
  return 47.0 + metres / 111'195.0;
}

// Goes through the same check as a client's creation, so the service receives parameters in their
// stored form. The centre is given twice, in degrees for play and in plane metres for the nearby
// list.
GameParameters Params(const char* headStart = "60", const char* maxPlayers = "8") {
  StringMap m;
  const char* const pairs[][2] = {
      {"paramRevealTime", "30"},       {"paramMaxGameTime", "900"},  {"paramGameRadius", "500"},
      {"paramMaxPlayers", maxPlayers}, {"paramGameMode", "Default"}, {"paramHeadStart", headStart},
      {"paramCenterLat", "47"},        {"paramCenterLong", "8"},     {"paramCenterX", "1000"},
      {"paramCenterY", "2000"},        {"paramCreatedBy", "QW5u"}};
  for (const auto& [k, v] : pairs)
    m.Set(k, v);
  return CheckGameParameters(m);
}

class GameServiceTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  // Built on first use and not with the fixture, so a test can change rules beforehand and can
  // drop the service to stand for a server that stopped.
  GameService& Service() {
    if (!service)
      service = std::make_unique<GameService>(
          *store, rules, [this] { return now; }, ids);
    return *service;
  }
  void Advance(double seconds) { now = After(now, seconds); }

  // A game of Ann (creator), Bob and Cid in the lobby; returns its id.
  std::string Lobby(const char* headStart = "60") {
    const auto created = Service().CreateNewGame(kAnn, Params(headStart), kHome);
    code = *created.gameKey;
    for (const auto& [id, name] : {std::pair{kAnn, "QW5u"}, {kBob, "Qm9i"}, {kCid, "Q2lk"}})
      EXPECT_EQ(Service().JoinGame(code, id, name).result, JoinResult::Joined);
    return *created.gameId;
  }

  void Report(const std::string& game, const std::string& player, double metresNorth) {
    // Players move along one line north of the centre, so their distance is the difference of the
    // two metre values.
    Service().ReportPosition(game, player, {0, 0, North(metresNorth), 8.0});
  }

  testing::TempDir dir;
  // Declared before service, so the service, which refers to it, is destroyed first.
  std::unique_ptr<Store> store = GetParam().open(dir.path());
  RuleSettings rules;
  IdSource ids{42};
  UtcInstant now = UtcInstant(std::chrono::seconds(1'800'000'000));
  std::unique_ptr<GameService> service;
  std::string code;
};

TEST_P(GameServiceTest, PlayersJoinInOrderWithColoursAndTheJoinRulesHold) {
  const std::string game = Lobby();
  const auto players = Service().GetPlayersInGame(game).playerIds.value();
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0].playerId, kAnn);
  EXPECT_EQ(players[2].playerId, kCid);
  EXPECT_EQ(players[2].colorIndex, 2);
  EXPECT_EQ(players[1].playerName, "Qm9i");

  // The code in any letter case; an unknown code is refused with an empty game id.
  std::string lower = code;
  for (char& c : lower)
    c = static_cast<char>(std::tolower(c));
  EXPECT_EQ(Service().JoinGame(lower, kBob, "Qm9i").gameId, game);
  const auto unknown = Service().JoinGame("ZZZZZ", kBob, "Qm9i");
  EXPECT_EQ(unknown.gameId, "");
  EXPECT_EQ(unknown.result, JoinResult::NotJoined);

  // A leaver frees the colour; a full game refuses.
  Service().LeaveGame(game, kBob);
  const std::string dan = "d0000000-0000-4000-8000-000000000004";
  EXPECT_EQ(Service().JoinGame(code, dan, "RGFu").result, JoinResult::Joined);
  EXPECT_EQ(Service().GetPlayersInGame(game).playerIds->back().colorIndex, 1);
  const auto small = Service().CreateNewGame(kAnn, Params("60", "1"), kHome);
  EXPECT_EQ(Service().JoinGame(*small.gameKey, kAnn, "QW5u").result, JoinResult::Joined);
  EXPECT_EQ(Service().JoinGame(*small.gameKey, kBob, "Qm9i").gameId, "");

  // After the start only those who were in come back; the latest join is remembered.
  Service().StartGame(game, kAnn);
  EXPECT_EQ(Service().JoinGame(code, kCid, "Q2lk").gameId, game);
  EXPECT_EQ(Service().JoinGame(code, kBob, "Qm9i").gameId, "");
  EXPECT_EQ(Service().GetLatestJoinedGame(kCid).gameKey, code);
  EXPECT_EQ(Service().GetLatestJoinedGame(kAnn).gameKey, small.gameKey);
  EXPECT_EQ(Service().GetLatestJoinedGame(kBob).gameId, "");  // left it
}

TEST_P(GameServiceTest, OnlyTheCreatorStartsAndTheOutlawIsChosenInTheLobby) {
  const std::string game = Lobby();
  EXPECT_EQ(Service().GetGameStatus(game), "0");
  try {
    Service().StartGame(game, kBob);
    ADD_FAILURE() << "a non-creator started the game";
  } catch (const RequestRefused& r) {
    // The refusal carries the HTTP status, and the check after it shows that the game stayed in
    // the lobby.
    EXPECT_EQ(r.status(), 403);
  }
  EXPECT_EQ(Service().GetGameStatus(game), "0");
  // The Outlaw must be one of the players.
  EXPECT_THROW(Service().SetOutlaw(game, "e0000000-0000-4000-8000-000000000005"), RequestRefused);
  Service().SetOutlaw(game, kCid);
  Service().SetOutlaw(game, kBob);  // the last choice counts, one Outlaw only
  Service().StartGame(game, kAnn);
  Service().StartGame(game, kAnn);  // twice changes nothing
  EXPECT_EQ(Service().GetGameStatus(game), "1");
  const auto players = Service().GetPlayersInGame(game).playerIds.value();
  EXPECT_EQ(players[1].isOutlaw, 1);
  EXPECT_EQ(players[0].isOutlaw + players[2].isOutlaw, 0);
  // The game is running, so the choice is closed.
  EXPECT_THROW(Service().SetOutlaw(game, kCid), RequestRefused);
  EXPECT_THROW(Service().GetGameStatus("f0000000-0000-4000-8000-000000000000"), RequestRefused);
}

TEST_P(GameServiceTest, AGameStartedWithoutAnOutlawGetsOneAtRandom) {
  // Over 30 games of three, every seat is drawn at some time, none nearly always: a rule that
  // took a fixed player would draw one seat 30 times.
  rules.createLimit = 30;
  int drawn[3] = {0, 0, 0};
  for (int round = 0; round < 30; ++round) {
    const std::string game = Lobby();
    Service().StartGame(game, kAnn);
    const auto players = Service().GetPlayersInGame(game).playerIds.value();
    ASSERT_EQ(players.size(), 3u);
    int outlaws = 0;
    for (std::size_t seat = 0; seat < players.size(); ++seat) {
      outlaws += players[seat].isOutlaw;
      drawn[seat] += players[seat].isOutlaw;
    }
    EXPECT_EQ(outlaws, 1);
  }
  for (int seat = 0; seat < 3; ++seat) {
    EXPECT_GE(drawn[seat], 3) << "seat " << seat;
    EXPECT_LE(drawn[seat], 20) << "seat " << seat;
  }
}

TEST_P(GameServiceTest, ANewGameNeverTakesTheCodeOfAGameNotOver) {
  // A source seeded as the service's own tells which code a creation draws first: a game not
  // over already holds it, so the creation must draw again and take the next one.
  IdSource probe{42};
  probe.NewUuid();
  const std::string taken = probe.NewJoinCode();
  const std::string next = probe.NewJoinCode();
  ASSERT_NE(taken, next);
  store->Write([&](StoreTransaction& t) {
    GameRow holder;
    holder.id = "e0000000-0000-4000-8000-00000000000e";
    holder.code = taken;
    holder.createdBy = kCid;
    holder.createdAt = now;
    holder.parameters = "{}";
    t.InsertGame(holder);
  });
  const auto created = Service().CreateNewGame(kAnn, Params(), kHome);
  EXPECT_TRUE(created.result);
  EXPECT_EQ(created.gameKey, next);
}

TEST_P(GameServiceTest, TheOutlawGetsBombsThatCountDownArmAndGo) {
  const std::string game = Lobby("60");
  Service().SetOutlaw(game, kBob);
  Service().StartGame(game, kAnn);
  EXPECT_TRUE(Service().GetItems(game).empty());  // head start
  // The end of the head start makes the first bomb due, with no call needed to hand it out.
  Advance(60);
  auto items = Service().GetItems(game);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ownerId, kBob);
  EXPECT_EQ(items[0].activated, 0);
  Report(game, kBob, 0);
  Report(game, kAnn, 100);
  Report(game, kCid, 200);
  Service().ActivateItem(items[0].itemId.ToString(), {0, 0, North(0), 8.0});
  // A bomb can be activated once.
  EXPECT_THROW(Service().ActivateItem(items[0].itemId.ToString(), {0, 0, North(0), 8.0}),
               RequestRefused);
  // It stays in the list while it counts down, so the clients can show it.
  items = Service().GetItems(game);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].activated, 1);
  EXPECT_EQ(items[0].activateTime, now);
  // Armed 45 s later: Ann walks in and dies; Cid, far away, lives.
  Advance(46);
  // 46 s after activation the bomb has been armed for one second. Ann's report at 10 m is what
  // brings her within its radius.
  Report(game, kBob, 200);
  Report(game, kAnn, 10);
  Report(game, kCid, 300);
  const auto state = Service().GetPlayerData(game, false);
  EXPECT_EQ(state.Players->at(0).isDead, 1);
  EXPECT_EQ(state.Players->at(1).isDead, 0);
  EXPECT_EQ(state.Players->at(2).isDead, 0);
  // 61 s after activation, one second past the 45 s of countdown and 15 s of being armed.
  Advance(15);
  EXPECT_TRUE(Service().GetItems(game).empty());  // spent
}

TEST_P(GameServiceTest, PingsAreKeptFifteenSecondsAndTheOutlawSendsNone) {
  const std::string game = Lobby();
  Service().SetOutlaw(game, kBob);
  Service().StartGame(game, kAnn);
  // The plane position comes back as float, hence the 1.5f below.
  Service().SetPing(game, kAnn, 2, 1.5, -2.5);
  EXPECT_THROW(Service().SetPing(game, kBob, 0, 0, 0), RequestRefused);
  EXPECT_THROW(Service().SetPing(game, "e0000000-0000-4000-8000-000000000005", 0, 0, 0),
               RequestRefused);
  // 14 s is within the 15 s a ping is kept; the next step makes it 16.
  Advance(14);
  auto pings = Service().GetPings(game);
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].Id, kAnn);
  EXPECT_EQ(pings[0].pingType, 2);
  EXPECT_EQ(pings[0].x, 1.5f);
  Advance(2);
  EXPECT_TRUE(Service().GetPings(game).empty());
}

TEST_P(GameServiceTest, ACatchEndsTheGameAndTheStatisticsAreWrittenOnce) {
  const std::string game = Lobby("60");
  Service().SetOutlaw(game, kBob);
  Service().StartGame(game, kAnn);
  Report(game, kBob, 0);
  Report(game, kAnn, 100);
  Report(game, kCid, 300);
  Advance(30);
  Report(game, kBob, 0);
  // Ann is 10 m from Bob and both positions are new, so the head start is the one thing that stops
  // this catch.
  Report(game, kAnn, 10);
  EXPECT_FALSE(Service().TryCatch(kAnn, game).found);  // head start
  // Now 61 s into the game. The positions are sent again because the Outlaw's must be at most 10 s
  // old.
  Advance(31);
  Report(game, kBob, 0);
  Report(game, kAnn, 10);
  Report(game, kCid, 300);
  EXPECT_FALSE(Service().TryCatch(kCid, game).found);  // too far
  EXPECT_FALSE(Service().TryCatch(kBob, game).found);  // the Outlaw
  EXPECT_TRUE(Service().TryCatch(kAnn, game).found);
  // Nobody has moved, but the game has a winner now.
  EXPECT_FALSE(Service().TryCatch(kAnn, game).found);  // over

  const GameData end = Service().GetPlayerData(game, true);
  EXPECT_EQ(end.gameWinnerTeam, "bountyHunters");
  EXPECT_EQ(end.gameWinnerPlayer, "QW5u");
  EXPECT_EQ(Service().GetGameStatus(game), "2");
  // Ann's path: 100 m then 90 m south, then still; the distance of the full path.
  EXPECT_NEAR(end.Players->at(0).traceLength, 90, 0.1);
  EXPECT_EQ(end.Players->at(0).trace->size(), 2u);  // the last two on one line
  EXPECT_TRUE(Service().GetPlayerData(game, false).Players->at(0).trace->empty());

  // Past the game time and the allowed silence as well, so a second settling would show as higher
  // counts or another winner.
  Advance(1000);  // a later ask settles nothing again
  Service().GetPlayerData(game, false);
  const auto ann = Service().GetStats(kAnn);
  EXPECT_EQ(ann.playedBountyHunter, 1);
  EXPECT_EQ(ann.wonBounterHunter, 1);
  EXPECT_NEAR(ann.metersTraveled, 90, 0.1);
  const auto bob = Service().GetStats(kBob);
  EXPECT_EQ(bob.playedOutlaw, 1);
  EXPECT_EQ(bob.wonOutlaw, 0);
  // Reports after the end change nothing.
  Report(game, kAnn, 400);
  EXPECT_NEAR(Service().GetPlayerData(game, false).Players->at(0).traceLength, 90, 0.1);
}

TEST_P(GameServiceTest, TheGameTimeEndsWithTheOutlawWinningEvenAfterARestart) {
  const std::string game = Lobby("0");
  Service().SetOutlaw(game, kBob);
  Service().StartGame(game, kAnn);
  const UtcInstant started = std::chrono::floor<std::chrono::seconds>(now);
  EXPECT_EQ(Service().GetPlayerData(game, false).gameStarted, FormatGameClock(started));
  // Reports each minute, the last at 840, keep the three players under the 120 s of silence; the
  // loop ends with the clock at 900.
  for (int t = 0; t < 890; t += 60) {
    for (const auto& p : {kAnn, kBob, kCid})
      Report(game, p, 10);
    Advance(60);
  }
  // The server goes away; the clock runs on; a new one opens the same store.
  service.reset();
  store.reset();
  // reopen takes up the data in the same directory, where open made the store at the start.
  store = GetParam().reopen(dir.path());
  now = After(started, 901);
  // The new service has seen none of the game. It finds the end from the stored rows when it is
  // first asked.
  EXPECT_EQ(Service().GetGameStatus(game), "2");
  EXPECT_EQ(Service().GetPlayerData(game, false).gameWinnerTeam, "outlaw");
  EXPECT_EQ(Service().GetStats(kBob).wonOutlaw, 1);
  EXPECT_EQ(Service().GetStats(kAnn).playedBountyHunter, 1);
}

TEST_P(GameServiceTest, NearbyListsOpenGamesNearestFirst) {
  const std::string near = Lobby();
  GameParameters other = Params();
  other.settings.centerX = 1300;  // 300 m from the asker below
  const auto second = Service().CreateNewGame(kCid, other, kHome);
  GameParameters away = Params();
  away.settings.centerX = 100000;
  Service().CreateNewGame(kBob, away, kHome);
  const auto started = Service().CreateNewGame(kBob, Params(), kHome);
  Service().JoinGame(*started.gameKey, kBob, "Qm9i");
  Service().StartGame(*started.gameId, kBob);

  auto list = Service().GetNearbyGames(1000, 2100).games.value();
  ASSERT_EQ(list.size(), 2u);  // neither the far one nor the started one
  EXPECT_EQ(list[0].gameId, near);
  EXPECT_DOUBLE_EQ(list[0].dist, 100);
  EXPECT_EQ(list[0].createdByName, "QW5u");
  EXPECT_EQ(list.back().gameId, second.gameId);
  Service().StartGame(near, kAnn);
  list = Service().GetNearbyGames(1000, 2100).games.value();
  EXPECT_EQ(list.size(), 1u);
  Advance(rules.lobbyExpiry);
  EXPECT_TRUE(Service().GetNearbyGames(1000, 2100).games->empty());
}

// The operator's log tells each game's life once, and holds no player's id, name or position.
TEST_P(GameServiceTest, TheLogTellsEachGamesLifeOnceWithoutPlayersData) {
  std::vector<std::string> lines;
  Log().SetSink([&](std::string_view line) {
    lines.emplace_back(line.substr(line.find("pursuit-server: ") + 16));
  });
  const std::string game = Lobby("60");
  const std::string first = code;
  Service().SetOutlaw(game, kBob);
  Service().StartGame(game, kAnn);
  Service().StartGame(game, kAnn);
  Advance(61);
  Report(game, kBob, 0);
  Report(game, kAnn, 10);
  EXPECT_TRUE(Service().TryCatch(kAnn, game).found);
  EXPECT_FALSE(Service().TryCatch(kAnn, game).found);
  const auto lobby = Service().CreateNewGame(kCid, Params(), kHome);
  Advance(rules.lobbyExpiry + 1);
  EXPECT_EQ(Service().GetGameStatus(*lobby.gameId), "2");
  EXPECT_EQ(Service().GetGameStatus(*lobby.gameId), "2");
  // An end that a report finds is told too, once.
  const std::string late = Lobby();
  Advance(rules.lobbyExpiry + 1);
  Report(late, kAnn, 0);
  Report(late, kAnn, 0);
  Log().SetSink([](std::string_view) {});
  const std::vector<std::string> expected = {
      "game " + first + " created\n",
      "game " + first + " started with 3 players\n",
      "game " + first + " ended after 61 s with 3 players, won by bountyHunters\n",
      "game " + *lobby.gameKey + " created\n",
      "game " + *lobby.gameKey + " ended in its lobby with 0 players\n",
      "game " + code + " created\n",
      "game " + code + " ended in its lobby with 3 players\n",
  };
  EXPECT_EQ(lines, expected);
  for (const auto& line : lines)
    for (const std::string& secret : {kAnn, kBob, kCid, std::string("QW5u"), std::string("47.0")})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

// Only a game that is over gets a following game, once, for every asker; making it counts
// against the creator's limit and the asker's address like a creation.
TEST_P(GameServiceTest, TheFollowingGameIsMadeOnceForEveryAskerOnceTheGameIsOver) {
  const std::string game = Lobby();
  EXPECT_EQ(Service().GetFollowingGame(game, kHome).gameKey, "");
  Service().StartGame(game, kAnn);
  EXPECT_EQ(Service().GetFollowingGame(game, kHome).gameKey, "");
  Advance(900 + 1);  // the game time is over
  const auto first = Service().GetFollowingGame(game, kHome);
  const auto again = Service().GetFollowingGame(game, "203.0.113.9");
  ASSERT_TRUE(first.gameKey);
  EXPECT_EQ(first.gameKey->size(), 5u);
  EXPECT_EQ(first.gameKey, again.gameKey);
  EXPECT_NE(first.gameKey, code);
  const auto joined = Service().JoinGame(*first.gameKey, kBob, "Qm9i");
  EXPECT_EQ(joined.createdBy, kAnn);
  EXPECT_EQ(Service().GetParameters(*joined.gameId), Service().GetParameters(game));
}

// Each row: the limits, then who asks for a game and from where, and whether it is made. A
// refusal is the creation's own record with an empty game id; a following game refused is an
// empty code. Ann's games count for her however they were made.
TEST_P(GameServiceTest, CreatingGamesIsLimitedPerClientAndPerAddress) {
  struct Ask {
    const std::string* player;  // null: the following game of Ann's last game, over
    const char* from;
    bool made;
  };
  struct Case {
    const char* name;
    int perClient;
    int perAddress;
    std::vector<Ask> asks;
  };
  const char* kOther = "203.0.113.9";
  rules.lobbyExpiry = 60;
  const Case cases[] = {
      {"per client",
       2,
       100,
       {{&kAnn, kHome, true}, {&kAnn, kOther, true}, {&kAnn, kHome, false}, {&kBob, kHome, true}}},
      {"per address",
       100,
       2,
       {{&kAnn, kHome, true}, {&kBob, kHome, true}, {&kCid, kHome, false}, {&kCid, kOther, true}}},
      {"an IPv6 /64 as one",
       100,
       2,
       {{&kAnn, "2001:db8:1:2::1", true},
        {&kBob, "2001:db8:1:2::2", true},
        {&kCid, "2001:db8:1:2:ffff::3", false},
        {&kCid, "2001:db8:1:3::1", true}}},
      {"a refusal per client takes no place of the address",
       1,
       2,
       {{&kAnn, kHome, true}, {&kAnn, kHome, false}, {&kBob, kHome, true}, {&kCid, kHome, false}}},
      {"following games count per client",
       2,
       100,
       {{&kAnn, kHome, true}, {nullptr, kOther, true}, {&kAnn, kHome, false}}},
      {"following games count per address",
       100,
       2,
       {{&kAnn, kHome, true}, {nullptr, kHome, true}, {nullptr, kHome, false}}},
      {"loopback is never counted",
       100,
       1,
       {{&kAnn, "127.0.0.1", true}, {&kBob, "127.0.0.1", true}, {&kCid, "::1", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rules.createLimit = c.perClient;
    rules.createLimitPerAddress = c.perAddress;
    service.reset();
    Advance(rules.createWindow + 1);  // nothing of the case before counts
    std::string last;
    for (const Ask& ask : c.asks) {
      if (ask.player) {
        const auto answer = Service().CreateNewGame(*ask.player, Params(), ask.from);
        EXPECT_EQ(answer.result, ask.made) << *ask.player << " from " << ask.from;
        EXPECT_EQ(answer.gameId.value_or("?").empty(), !ask.made);
        if (answer.result && *ask.player == kAnn)
          last = *answer.gameId;
        continue;
      }
      // Ann's last game ends: a lobby expires, well within the window.
      ASSERT_FALSE(last.empty());
      Advance(rules.lobbyExpiry);
      const auto next = Service().GetFollowingGame(last, ask.from);
      EXPECT_EQ(next.gameKey.value_or("?").empty(), !ask.made) << "following from " << ask.from;
      if (ask.made) {
        const auto joined = Service().JoinGame(*next.gameKey, kAnn, "QW5u");
        last = joined.gameId.value_or("");
      }
    }
  }
}

// The hourly clean-up deletes games over for longer than the path retention and lobbies that
// expired, with all that is theirs; the statistics stay.
TEST_P(GameServiceTest, OldGamesAndExpiredLobbiesAreDeleted) {
  const std::string game = Lobby("0");
  Service().SetOutlaw(game, kBob);
  Service().StartGame(game, kAnn);
  Report(game, kAnn, 0);
  Report(game, kBob, 5);
  Service().TryCatch(kAnn, game);
  const std::string lobby = Lobby();
  Advance(rules.lobbyExpiry - 1);
  const std::string fresh = Lobby();
  EXPECT_EQ(Service().DeleteOldGames(), 0);
  Advance(2);
  EXPECT_EQ(Service().DeleteOldGames(), 1);  // the lobby, expired a second ago
  EXPECT_THROW(Service().GetGameStatus(lobby), RequestRefused);
  EXPECT_EQ(Service().GetGameStatus(game), "2");
  EXPECT_EQ(Service().GetPlayerData(game, true).Players->at(0).trace->size(), 1u);
  Advance(rules.pathRetentionDays * 86400);
  EXPECT_EQ(Service().DeleteOldGames(), 2);  // the game, and the lobby that has expired since
  for (const std::string& gone : {game, fresh})
    EXPECT_THROW(Service().GetGameStatus(gone), RequestRefused);
  EXPECT_EQ(Service().GetStats(kAnn).playedBountyHunter, 1);
  EXPECT_EQ(Service().GetLatestJoinedGame(kAnn).gameId, "");
}

// An hour of reports from eight players walking streets (a turn every half minute to two
// minutes, the fix wandering by a metre or two) must end in an answer a phone parses at once.
TEST_P(GameServiceTest, TheEndOfAnHourLongGameOfEightStaysUnder300KB) {
  const auto created = Service().CreateNewGame(kAnn, Params("0"), kHome);
  const std::string game = *created.gameId;
  std::vector<std::string> players;
  for (int i = 0; i < 8; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "%08d-0000-4000-8000-000000000000", i + 1);
    players.push_back(id);
    Service().JoinGame(code = *created.gameKey, id, "UGxheWVy");
  }
  Service().StartGame(game, kAnn);
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 1.0);
  std::uniform_real_distribution<double> turn(-100, 100);
  std::uniform_int_distribution<int> leg(30, 120);
  double fullLength = 0;
  store->Write([&](StoreTransaction& t) {
    for (const auto& id : players) {
      double east = 0, north = 0, heading = turn(random) * 1.8;
      int untilTurn = leg(random);
      std::vector<TracePoint> path;
      for (int s = 0; s < 3600; ++s) {
        if (--untilTurn == 0) {
          heading += turn(random);
          untilTurn = leg(random);
        }
        heading += noise(random) * 2;  // streets bend
        east += 1.4 * std::sin(heading * 3.14159265 / 180);
        north += 1.4 * std::cos(heading * 3.14159265 / 180);
        const double lat = 47.0 + (north + noise(random)) / 111'195.0;
        const double lon = 8.0 + (east + noise(random)) / 75'840.0;
        path.push_back({-1399761.5 + east, 3845813.0 + north, lat, lon, After(now, s)});
        t.AppendTracePoint(game, id, path.back());
      }
      PlayerRow p = *t.FindPlayer(game, id);
      p.traceLength = PathLength(path);
      fullLength += p.traceLength;
      t.UpdatePlayer(p);
    }
  });
  Advance(3600);
  const GameData end = Service().GetPlayerData(game, true);
  const std::size_t bytes = EncodeAnswer(end).size();
  std::size_t points = 0;
  for (const auto& p : *end.Players)
    points += p.trace->size();
  std::printf("end of game: 8 paths of 3600 reports, %zu points sent, %zu bytes\n", points, bytes);
  RecordProperty("bytes", static_cast<int>(bytes));
  EXPECT_LT(bytes, 300u * 1024);
  // The lengths shown are those of the paths as walked, not of the simplified lines.
  double sent = 0;
  for (const auto& p : *end.Players)
    sent += p.traceLength;
  EXPECT_NEAR(sent, fullLength, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, GameServiceTest, ::testing::ValuesIn(testing::StoreKinds()),
                         testing::StoreKindName);

}  // namespace
}  // namespace pursuit
