// Two server instances on one database, racing each other on the rules that must be decided
// once: two hunters catching at once, two players taking the last place, both instances ending
// the same game. For every kind of store that several instances share: the second instance
// opens the first one's database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <latch>
#include <thread>

#include "engine_harness.h"
#include "rules/game_service.h"
#include "store_kinds.h"

namespace pursuit {
namespace {

using testing::StoreKind;

constexpr int kRounds = 12;

StringMap Parameters(int maxPlayers, int maxGameSeconds) {
  StringMap p;
  p.Set("paramRevealTime", "30");
  p.Set("paramMaxGameTime", std::to_string(maxGameSeconds));
  p.Set("paramGameRadius", "500");
  p.Set("paramMaxPlayers", std::to_string(maxPlayers));
  p.Set("paramGameMode", "0");
  p.Set("paramHeadStart", "0");
  p.Set("paramCenterLat", "55.0");
  p.Set("paramCenterLong", "12.0");
  p.Set("paramCenterX", "0");
  p.Set("paramCenterY", "0");
  p.Set("paramCreatedBy", "Q3JlYXRvcg==");
  return p;
}

std::string Id(int round, int who) {
  char text[40];
  std::snprintf(text, sizeof text, "c0000000-0000-4000-8000-%06d%06d", round, who);
  return text;
}

// Runs both at the same moment, each on its own thread.
void AtOnce(const std::function<void()>& a, const std::function<void()>& b) {
  std::latch go(2);
  std::thread first([&] {
    go.arrive_and_wait();
    a();
  });
  go.arrive_and_wait();
  b();
  first.join();
}

class InstancesRaceTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  UtcInstant Now() const { return UtcInstant(std::chrono::microseconds(now.load())); }
  void Advance(double seconds) { now += static_cast<std::int64_t>(seconds * 1e6); }

  // A game of `maxPlayers` made on instance A; `players` of them joined, the first the creator.
  std::string MakeGame(int round, int maxPlayers, int players, int maxGameSeconds = 600) {
    const GameCreatedResponse created = a.CreateNewGame(
        Id(round, 0), CheckGameParameters(Parameters(maxPlayers, maxGameSeconds)), "127.0.0.1");
    EXPECT_TRUE(created.gameId.has_value() && !created.gameId->empty());
    code = created.gameKey.value_or("");
    for (int k = 0; k < players; ++k)
      a.JoinGame(code, Id(round, k), "UGxheWVy");
    return created.gameId.value_or("");
  }

  StatsRow Stats(const std::string& playerId) {
    StatsRow s;
    storeA->Read([&](StoreTransaction& t) { s = t.GetStats(playerId); });
    return s;
  }

  testing::TempDir dir;
  std::unique_ptr<Store> storeA = GetParam().open(dir.path());
  std::unique_ptr<Store> storeB = GetParam().reopen(dir.path());
  std::atomic<std::int64_t> now{1'800'000'000'000'000};
  IdSource idsA, idsB;
  GameService a{*storeA, RuleSettings{}, [this] { return Now(); }, idsA};
  GameService b{*storeB, RuleSettings{}, [this] { return Now(); }, idsB};
  std::string code;
};

TEST_P(InstancesRaceTest, OfTwoHuntersCatchingAtOnceOneWins) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 3, 3);
    a.SetOutlaw(game, Id(round, 0));
    a.StartGame(game, Id(round, 0));
    Advance(1);
    // Everyone on one spot: both catches count on their own.
    for (int k = 0; k < 3; ++k)
      a.ReportPosition(game, Id(round, k), {1, 1, 55.0, 12.0});
    Advance(1);
    TryCatchResponse byA, byB;
    AtOnce([&] { byA = a.TryCatch(Id(round, 1), game); },
           [&] { byB = b.TryCatch(Id(round, 2), game); });
    EXPECT_NE(byA.found, byB.found) << "round " << round;
    EXPECT_EQ(b.GetGameStatus(game), "2");
    // The game's end was written once: one game more for each player, not two.
    EXPECT_EQ(Stats(Id(round, 1)).playedBountyHunter, 1);
    EXPECT_EQ(Stats(Id(round, 1)).wonBountyHunter, 1);
    EXPECT_EQ(Stats(Id(round, 0)).playedOutlaw, 1);
  }
}

TEST_P(InstancesRaceTest, OfTwoPlayersTakingTheLastPlaceOneGetsIt) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 3, 2);
    GameJoinResponse byA, byB;
    AtOnce([&] { byA = a.JoinGame(code, Id(round, 7), "QQ=="); },
           [&] { byB = b.JoinGame(code, Id(round, 8), "Qg=="); });
    const bool inA = byA.gameId.value_or("") == game;
    const bool inB = byB.gameId.value_or("") == game;
    EXPECT_NE(inA, inB) << "round " << round;
    const PlayersInGameResponse answer = b.GetPlayersInGame(game);
    ASSERT_TRUE(answer.playerIds.has_value());
    const auto& players = *answer.playerIds;
    ASSERT_EQ(players.size(), 3u) << "round " << round;
    // Colours stay one a player.
    EXPECT_NE(players[2].colorIndex, players[1].colorIndex);
    EXPECT_NE(players[2].colorIndex, players[0].colorIndex);
  }
}

TEST_P(InstancesRaceTest, BothInstancesEndingTheSameGameEndItOnce) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 3, 3, 60);
    a.SetOutlaw(game, Id(round, 0));
    a.StartGame(game, Id(round, 0));
    Advance(1);
    for (int k = 0; k < 3; ++k)
      a.ReportPosition(game, Id(round, k), {1, 1, 55.0, 12.0});
    Advance(60);
    // Both see the game time run out and settle it.
    std::string statusA, statusB;
    AtOnce([&] { statusA = a.GetGameStatus(game); }, [&] { statusB = b.GetGameStatus(game); });
    EXPECT_EQ(statusA, "2");
    EXPECT_EQ(statusB, "2");
    EXPECT_EQ(Stats(Id(round, 0)).playedOutlaw, 1) << "round " << round;
    EXPECT_EQ(Stats(Id(round, 0)).wonOutlaw, 1) << "round " << round;
    EXPECT_EQ(Stats(Id(round, 1)).playedBountyHunter, 1) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, InstancesRaceTest,
                         ::testing::ValuesIn(testing::SharedStoreKinds()), testing::StoreKindName);

}  // namespace
}  // namespace pursuit
