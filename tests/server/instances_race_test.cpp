// Two server instances on one database, racing each other on the rules that must be decided
// once: two hunters catching at once, players taking the last places, two starts, the Outlaw
// chosen during the start, both instances ending the same game, one creator's limit and the
// join codes of games made at once. For every kind of store that several instances share: the
// second instance opens the first one's database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "rules/game_service.h"
#include "rules/request_refused.h"
#include "store_kinds.h"

namespace pursuit {
namespace {

using testing::StoreKind;

// Each test puts both services in a state where only one outcome is allowed, releases competing
// calls through a latch, then checks the answers and the rows left in the shared database. The
// fixture opens two stores on one directory and gives both services one hand-moved clock, so time
// changes only when a test advances it. A lucky interleaving can hide a race, so each test repeats
// it over several rounds, with player ids derived from the round so that limits and statistics
// start unused.
constexpr int kRounds = 12;

StringMap Parameters(int maxPlayers, int maxGameSeconds) {
  StringMap p;
  p.Set("paramRevealTime", "30");
  p.Set("paramMaxGameTime", std::to_string(maxGameSeconds));
  p.Set("paramGameRadius", "500");
  p.Set("paramMaxPlayers", std::to_string(maxPlayers));
  p.Set("paramGameMode", "0");
  p.Set("paramHeadStart", "0");
  // The same point that the tests report as every player's position, so the players stand at the
  // centre of the game.
  p.Set("paramCenterLat", "55.0");
  p.Set("paramCenterLong", "12.0");
  p.Set("paramCenterX", "0");
  p.Set("paramCenterY", "0");
  p.Set("paramCreatedBy", "Q3JlYXRvcg==");
  return p;
}

// The round and the player number fill the last twelve digits: round 3, player 7 ends in
// 000003000007. Because no id returns in a later round of a test, statistics can be compared with
// exactly 1.
std::string Id(int round, int who) {
  char text[64];
  std::snprintf(text, sizeof text, "c0000000-0000-4000-8000-%06d%06d", round, who);
  return text;
}

// Runs them all at the same moment, each on its own thread.
void AtOnce(const std::vector<std::function<void()>>& calls) {
  // The latch counts one arrival per call, so no call begins before the last thread is up. Without
  // it the first thread could finish before the second exists, and nothing would race.
  std::latch go(static_cast<std::ptrdiff_t>(calls.size()));
  std::vector<std::thread> threads;
  for (const auto& call : calls) {
    // Capturing `call` by reference is sound because it names the vector's element, and the joins
    // below keep `calls` alive until every thread is done. An exception that leaves a call ends
    // the whole program, so calls that may be refused must catch it themselves.
    threads.emplace_back([&] {
      go.arrive_and_wait();
      call();
    });
  }
  for (std::thread& t : threads)
    t.join();
}

// Random ids and codes, but the next code as set: two instances handed the same one make games
// that want one code at the same moment.
class SetCodes : public IdSource {
 public:
  void SetNextCode(std::string code) {
    // The lock is needed because several threads can create games on one instance and so share its
    // id source.
    std::lock_guard lock(mutex_);
    next_ = std::move(code);
  }
  std::string NewJoinCode() override {
    std::lock_guard lock(mutex_);
    if (next_.empty())
      return IdSource::NewJoinCode();
    // The set code is handed out once and cleared, so an instance that has to ask again gets a
    // random code instead of the same taken one.
    return std::exchange(next_, std::string());
  }

 private:
  std::mutex mutex_;
  std::string next_;
};

class InstancesRaceTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  // Both services read this clock from racing threads, hence the atomic count of microseconds;
  // Advance(1) adds 1,000,000 to it.
  UtcInstant Now() const { return UtcInstant(std::chrono::microseconds(now.load())); }
  void Advance(double seconds) { now += static_cast<std::int64_t>(seconds * 1e6); }

  // A game of `maxPlayers` made on instance A; `players` of them joined, the first the creator.
  std::string MakeGame(int round, int maxPlayers, int players, int maxGameSeconds = 600) {
    const GameCreatedResponse created = a.CreateNewGame(
        Id(round, 0), CheckGameParameters(Parameters(maxPlayers, maxGameSeconds)), "127.0.0.1");
    // A failed creation is recorded and yields an empty id. ASSERT can't be used here, since it
    // returns without a value.
    EXPECT_TRUE(created.gameId.has_value() && !created.gameId->empty());
    // Kept in the fixture for the tests' own later joins; the next MakeGame overwrites it.
    code = created.gameKey.value_or("");
    // Creating a game takes no place in it, so the creator joins like the others. With `players`
    // at 0 the game stays empty.
    for (int k = 0; k < players; ++k)
      a.JoinGame(code, Id(round, k), "UGxheWVy");
    return created.gameId.value_or("");
  }

  StatsRow Stats(const std::string& playerId) {
    StatsRow s;
    storeA->Read([&](StoreTransaction& t) { s = t.GetStats(playerId); });
    return s;
  }

  // The game's players and items as stored.
  GameState Stored(const std::string& gameId) {
    GameState state;
    storeA->Read([&](StoreTransaction& t) {
      state.players = t.ListPlayers(gameId);
      state.items = t.ListItems(gameId);
    });
    return state;
  }

  // Half of the calls on each instance.
  GameService& Instance(int k) { return k % 2 ? b : a; }

  // Members are built in this order and destroyed in reverse: the directory comes before the
  // stores in it, A's store before the second opening of its database, and stores, clock and id
  // sources before the services built on them.
  testing::TempDir dir;
  std::unique_ptr<Store> storeA = GetParam().open(dir.path());
  std::unique_ptr<Store> storeB = GetParam().reopen(dir.path());
  std::atomic<std::int64_t> now{1'800'000'000'000'000};
  SetCodes idsA, idsB;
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
    AtOnce({[&] { byA = a.TryCatch(Id(round, 1), game); },
            [&] { byB = b.TryCatch(Id(round, 2), game); }});
    // Exactly one catch may succeed; which one is left open, as it depends on the threads.
    EXPECT_NE(byA.found, byB.found) << "round " << round;
    EXPECT_EQ(b.GetGameStatus(game), "2");
    // The game's end was written once: one game more for each player, not two.
    EXPECT_EQ(Stats(Id(round, 1)).playedBountyHunter, 1);
    // Hunter 1 is credited with the win in every round, even when hunter 2 made the catch.
    EXPECT_EQ(Stats(Id(round, 1)).wonBountyHunter, 1);
    EXPECT_EQ(Stats(Id(round, 0)).playedOutlaw, 1);
  }
}

TEST_P(InstancesRaceTest, OfTwoPlayersTakingTheLastPlaceOneGetsIt) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 3, 2);
    GameJoinResponse byA, byB;
    AtOnce({[&] { byA = a.JoinGame(code, Id(round, 7), "QQ=="); },
            [&] { byB = b.JoinGame(code, Id(round, 8), "Qg=="); }});
    // Success is read from the game id in the answer, as a player who finds the game full gets no
    // matching id.
    const bool inA = byA.gameId.value_or("") == game;
    const bool inB = byB.gameId.value_or("") == game;
    EXPECT_NE(inA, inB) << "round " << round;
    const PlayersInGameResponse answer = b.GetPlayersInGame(game);
    ASSERT_TRUE(answer.playerIds.has_value());
    const auto& players = *answer.playerIds;
    // Stops the test here, since the checks below index the third player.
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
    // That makes 61 seconds since the start, past the game's 60.
    Advance(60);
    // Both see the game time run out and settle it.
    std::string statusA, statusB;
    AtOnce({[&] { statusA = a.GetGameStatus(game); }, [&] { statusB = b.GetGameStatus(game); }});
    EXPECT_EQ(statusA, "2");
    EXPECT_EQ(statusB, "2");
    EXPECT_EQ(Stats(Id(round, 0)).playedOutlaw, 1) << "round " << round;
    // Nobody was caught before the time ran out, so the win is the Outlaw's.
    EXPECT_EQ(Stats(Id(round, 0)).wonOutlaw, 1) << "round " << round;
    EXPECT_EQ(Stats(Id(round, 1)).playedBountyHunter, 1) << "round " << round;
  }
}

TEST_P(InstancesRaceTest, OfNineJoiningAGameOfEightEightGetIn) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 8, 0);
    // Sized beforehand so that each thread writes only its own element and needs no lock.
    std::vector<GameJoinResponse> answers(9);
    std::vector<std::function<void()>> joins;
    // The number is captured by value, because the loop variable is gone by the time the calls
    // run.
    for (int k = 0; k < 9; ++k)
      joins.push_back(
          [&, k] { answers[k] = Instance(k).JoinGame(code, Id(round, 10 + k), "UA=="); });
    AtOnce(joins);
    int joined = 0;
    for (const GameJoinResponse& answer : answers)
      joined += answer.gameId.value_or("") == game ? 1 : 0;
    EXPECT_EQ(joined, 8) << "round " << round;
    const GameState stored = Stored(game);
    // The rows are counted as well as the answers: a ninth player stored despite a refusal would
    // show only here.
    EXPECT_EQ(stored.players.size(), 8u) << "round " << round;
    std::set<int> colours;
    for (const PlayerRow& p : stored.players)
      colours.insert(p.colorIndex);
    // The set drops duplicates, so equal sizes mean that no two players share a colour.
    EXPECT_EQ(colours.size(), stored.players.size()) << "round " << round;
  }
}

// One start: one Outlaw, one set of bombs, all the Outlaw's.
void ExpectStartedOnce(const GameState& stored, int bombs, int round) {
  int outlaws = 0;
  std::string outlaw;
  for (const PlayerRow& p : stored.players) {
    if (p.isOutlaw) {
      ++outlaws;
      outlaw = p.playerId;
    }
  }
  EXPECT_EQ(outlaws, 1) << "round " << round;
  EXPECT_EQ(static_cast<int>(stored.items.size()), bombs) << "round " << round;
  for (const ItemRow& item : stored.items)
    EXPECT_EQ(item.ownerId, outlaw) << "round " << round;
}

TEST_P(InstancesRaceTest, OfTwoStartsAtOnceOneStartsTheGame) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 4, 4);
    // No Outlaw was set, so the start has to choose one. Neither call catches anything: the start
    // that comes second must return without throwing.
    AtOnce({[&] { a.StartGame(game, Id(round, 0)); }, [&] { b.StartGame(game, Id(round, 0)); }});
    EXPECT_EQ(b.GetGameStatus(game), "1");
    ExpectStartedOnce(Stored(game), RuleSettings{}.bombsPerGame, round);
  }
}

TEST_P(InstancesRaceTest, TheOutlawChosenDuringTheStartIsTheOneWithTheBombs) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 4, 4);
    // Both orders are valid. If the choice comes first, player 2 must be the Outlaw and own the
    // bombs; if the start comes first, the choice is refused with 409 and only the single start is
    // checked.
    bool chosen = true;
    AtOnce({[&] { a.StartGame(game, Id(round, 0)); },
            [&] {
              try {
                b.SetOutlaw(game, Id(round, 2));
              } catch (const RequestRefused& refused) {
                EXPECT_EQ(refused.status(), 409);
                chosen = false;  // too late: the start came first
              }
            }});
    const GameState stored = Stored(game);
    ExpectStartedOnce(stored, RuleSettings{}.bombsPerGame, round);
    if (chosen) {
      ASSERT_EQ(stored.players.size(), 4u);
      EXPECT_TRUE(stored.players[2].isOutlaw) << "round " << round;
    }
  }
}

TEST_P(InstancesRaceTest, OfTwoActivationsOfOneBombOneCounts) {
  for (int round = 0; round < kRounds; ++round) {
    const std::string game = MakeGame(round, 3, 3);
    a.SetOutlaw(game, Id(round, 0));
    a.StartGame(game, Id(round, 0));
    Advance(1);
    const std::string bomb = Stored(game).items.at(0).itemId;
    std::atomic<int> refused = 0;
    const auto activate = [&](GameService& instance, double x) {
      try {
        instance.ActivateItem(bomb, {x, 1, 55.0, 12.0});
      } catch (const RequestRefused& e) {
        EXPECT_EQ(e.status(), 409);
        ++refused;
      }
    };
    // One refusal out of two calls means that the other activation was accepted.
    AtOnce({[&] { activate(a, 1); }, [&] { activate(b, 2); }});
    EXPECT_EQ(refused.load(), 1) << "round " << round;
  }
}

TEST_P(InstancesRaceTest, CreationsAtOnceKeepTheCreatorsLimit) {
  const int limit = RuleSettings{}.createLimit;
  for (int round = 0; round < 4; ++round) {
    std::atomic<int> created = 0;
    std::vector<std::function<void()>> creations;
    // Six calls more than the limit, all for one creator, so exactly six must come back without a
    // game id.
    for (int k = 0; k < limit + 6; ++k) {
      creations.push_back([&, k] {
        const GameCreatedResponse answer = Instance(k).CreateNewGame(
            Id(round, 0), CheckGameParameters(Parameters(8, 600)), "127.0.0.1");
        if (answer.gameId.value_or("") != "")
          ++created;
      });
    }
    AtOnce(creations);
    EXPECT_EQ(created.load(), limit) << "round " << round;
  }
}

TEST_P(InstancesRaceTest, GamesMadeAtOnceWantingOneCodeGetTwo) {
  for (int round = 0; round < kRounds; ++round) {
    // A different last character each round, so that no game of an earlier round already holds the
    // code.
    const std::string wanted = "SAME" + std::string(1, kJoinCodeAlphabet[round]);
    idsA.SetNextCode(wanted);
    idsB.SetNextCode(wanted);
    GameCreatedResponse byA, byB;
    AtOnce({[&] {
              byA = a.CreateNewGame(Id(round, 1), CheckGameParameters(Parameters(8, 600)),
                                    "127.0.0.1");
            },
            [&] {
              byB = b.CreateNewGame(Id(round, 2), CheckGameParameters(Parameters(8, 600)),
                                    "127.0.0.1");
            }});
    ASSERT_FALSE(byA.gameKey.value_or("").empty() || byB.gameKey.value_or("").empty())
        << "round " << round;
    EXPECT_NE(*byA.gameKey, *byB.gameKey) << "round " << round;
    // One game must keep the wanted code; two random ones would mean that both had given it up.
    EXPECT_TRUE(*byA.gameKey == wanted || *byB.gameKey == wanted) << "round " << round;
    // Each code leads to its own game.
    EXPECT_EQ(b.JoinGame(*byA.gameKey, Id(round, 3), "UA==").gameId, byA.gameId);
    // Each code is joined on the instance that did not make the game, so it has to be found
    // through the shared database.
    EXPECT_EQ(a.JoinGame(*byB.gameKey, Id(round, 4), "UA==").gameId, byB.gameId);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, InstancesRaceTest,
                         ::testing::ValuesIn(testing::SharedStoreKinds()), testing::StoreKindName);

}  // namespace
}  // namespace pursuit
