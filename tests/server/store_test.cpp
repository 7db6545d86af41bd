// The store's contract, the same for every kind of store: what is written is read back, in
// the promised order, a failed write leaves nothing, and a reopened store has it all.
#include "store/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "store/stored_parameters.h"
#include "store_kinds.h"

namespace pursuit {
namespace {

using std::chrono::seconds;
using testing::StoreKind;

// Test times are seconds from one fixed base, so expected values need no clock. A negative s gives
// a time before the base, as the tests with stale lobbies use.
UtcInstant At(int s) {
  return UtcInstant(std::chrono::microseconds(1'800'000'000'000'000)) + seconds(s);
}

// A game with neither start nor end, created at At(0) and centred on (100, -200). Tests change
// only the fields they are about. Two games left unfinished in one store need different codes, or
// the second insert fails.
GameRow Game(const std::string& id, const std::string& code) {
  GameRow g;
  g.id = id;
  g.code = code;
  g.createdBy = "c0000000-0000-4000-8000-000000000001";
  g.createdByName = "Rm94";
  g.createdAt = At(0);
  StringMap parameters;
  parameters.Set("paramRevealTime", "60");
  parameters.Set("paramCreatedBy", "Rm94");
  g.parameters = EncodeParameters(parameters);
  g.settings.revealTime = 60;
  g.settings.centerX = 100;
  g.settings.centerY = -200;
  return g;
}

// order serves twice, as the join order and as the seconds of joinedAt, so the two always agree.
PlayerRow Player(const std::string& game, const std::string& id, std::int64_t order) {
  PlayerRow p;
  p.gameId = game;
  p.playerId = id;
  p.playerName = "TmFtZQ==";
  p.joinOrder = order;
  p.joinedAt = At(static_cast<int>(order));
  return p;
}

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  // Declared before store, whose initializer needs the folder. Members are destroyed in reverse,
  // so the store closes before its folder goes.
  testing::TempDir dir;
  std::unique_ptr<Store> store = GetParam().open(dir.path());
};

TEST_P(StoreTest, GameRoundTripsWithItsParametersInOrder) {
  GameRow g = Game("g1", "ABCDE");
  g.startedAt = At(5);
  g.settings.headStart = 7;
  store->Write([&](StoreTransaction& t) { t.InsertGame(g); });
  std::optional<GameRow> read;
  store->Read([&](StoreTransaction& t) { read = t.FindGame("g1"); });
  ASSERT_TRUE(read);
  EXPECT_EQ(read->code, "ABCDE");
  EXPECT_EQ(read->startedAt, At(5));
  EXPECT_FALSE(read->endedAt);
  EXPECT_EQ(read->settings.headStart, 7);
  EXPECT_EQ(read->settings.centerY, -200);
  EXPECT_EQ(read->parameters, g.parameters);
  // paramRevealTime was set first although paramCreatedBy sorts before it, so a store that put the
  // parameters in alphabetical order would fail here.
  EXPECT_EQ(DecodeParameters(read->parameters).begin()->first, "paramRevealTime");
}

TEST_P(StoreTest, ACodeBelongsToOneUnfinishedGameAndIsFreeAgainWhenItEnds) {
  store->Write([&](StoreTransaction& t) { t.InsertGame(Game("g1", "ABCDE")); });
  // g1 is still unfinished, so its code is taken and the insert is refused with the store's own
  // error type.
  EXPECT_THROW(store->Write([&](StoreTransaction& t) { t.InsertGame(Game("g2", "ABCDE")); }),
               StoreError);
  // The game ends and its code is reused within one transaction. The update must come before the
  // insert, as the code is free only once g1 is over.
  store->Write([&](StoreTransaction& t) {
    GameRow g = *t.LockGame("g1");
    g.status = GameStatus::over;
    g.endedAt = At(9);
    t.UpdateGame(g);
    t.InsertGame(Game("g2", "ABCDE"));
  });
  std::optional<GameRow> found;
  store->Read([&](StoreTransaction& t) { found = t.FindUnfinishedGameByCode("ABCDE"); });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "g2");
}

// What a write reads after its own writes includes them, also the players of a game it locked.
TEST_P(StoreTest, AWriteListsThePlayersItAddedAfterLockingTheGame) {
  store->Write([&](StoreTransaction& t) { t.InsertGame(Game("g1", "ABCDE")); });
  store->Write([&](StoreTransaction& t) {
    // A failed ASSERT returns from the lambda only, not from the test.
    ASSERT_TRUE(t.LockGame("g1"));
    t.InsertPlayer(Player("g1", "p1", 1));
    EXPECT_EQ(t.ListPlayers("g1").size(), 1u);
  });
}

TEST_P(StoreTest, AFailedWriteLeavesNothing) {
  EXPECT_THROW(store->Write([&](StoreTransaction& t) {
    t.InsertGame(Game("g1", "ABCDE"));
    // Thrown after the insert, so there is a row to roll back. The exception must also come out of
    // Write to the caller.
    throw std::runtime_error("rule refused");
  }),
               std::runtime_error);
  // Starts as true so that a Read that never ran its function could not pass for a missing game.
  bool found = true;
  store->Read([&](StoreTransaction& t) { found = t.FindGame("g1").has_value(); });
  EXPECT_FALSE(found);
}

// Without waiting: each write is told once, and only when it has landed, or with its error.
TEST_P(StoreTest, AWriteWithoutWaitingIsDoneOnlyOnceItLandedOrFailed) {
  // The callback fills landed and error and then fulfils the promise; the test reads them only
  // after waiting on the future. That order makes the plain fields safe to hand between threads
  // without a lock.
  struct Outcome {
    std::promise<void> told;
    bool landed = false;
    std::string error;
  };
  // Sized once and never grown, since the callbacks hold references to the elements.
  std::vector<Outcome> outcomes(8);
  for (int i = 0; i < 8; ++i) {
    const std::string id = "g" + std::to_string(i);
    store->WriteAsync(
        [id, i](StoreTransaction& t) {
          // The codes differ from game to game, so the write for g5 is the only one meant to fail.
          // It throws after its insert, which must leave no row.
          t.InsertGame(Game(id, "CODE" + std::to_string(i)));
          if (i == 5)
            throw std::runtime_error("this one fails");
        },
        [this, id, &outcome = outcomes[i]](std::exception_ptr error) {
          // Looks in the store from inside the callback: if the callback came before the write had
          // landed, landed would be recorded as false.
          store->Read([&](StoreTransaction& t) { outcome.landed = t.FindGame(id).has_value(); });
          try {
            if (error)
              std::rethrow_exception(error);
          } catch (const std::runtime_error& e) {
            outcome.error = e.what();
          }
          // Must be the last step, as the test may read the outcome from here on. A second call
          // for the same write would throw std::future_error, since a promise can be fulfilled
          // only once.
          outcome.told.set_value();
        });
  }
  for (int i = 0; i < 8; ++i) {
    // Waits for the callback. After the loop all eight writes have been told, so the store can be
    // closed below.
    outcomes[i].told.get_future().get();
    EXPECT_EQ(outcomes[i].landed, i != 5) << i;
    EXPECT_EQ(outcomes[i].error, i == 5 ? "this one fails" : "") << i;
  }
  // The old store has to be gone before the reopening, because not every kind may be open twice.
  // The reopened one must hold g7 and still lack g5.
  store.reset();
  store = GetParam().reopen(dir.path());
  store->Read([&](StoreTransaction& t) {
    EXPECT_TRUE(t.FindGame("g7"));
    EXPECT_FALSE(t.FindGame("g5"));
  });
}

TEST_P(StoreTest, ConcurrentWritesAllLandAndAFailingOneFailsAlone) {
  store->Write([&](StoreTransaction& t) {
    t.InsertGame(Game("g1", "AAAAA"));
    for (int i = 0; i < 16; ++i)
      t.InsertPlayer(Player("g1", "p" + std::to_string(i), t.NextJoinOrder()));
  });
  std::vector<std::thread> threads;
  // Atomic, as all sixteen threads may count.
  std::atomic<int> failures{0};
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 10; ++k) {
        try {
          store->Write([&](StoreTransaction& t) {
            t.AppendTracePoint("g1", "p" + std::to_string(i), {1.0 * k, 0, 0, 0, At(k)});
            // Thrown after the append, so the rollback is visible: of 160 writes one fails, and p3
            // ends with 9 points while the others checked have all 10. Writes running at the same
            // time must not be dragged down with it.
            if (i == 3 && k == 5)
              throw std::runtime_error("this one fails");
          });
        } catch (const std::runtime_error&) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(failures, 1);
  store->Read([&](StoreTransaction& t) {
    EXPECT_EQ(t.ListTrace("g1", "p0").size(), 10u);
    EXPECT_EQ(t.ListTrace("g1", "p3").size(), 9u);
    EXPECT_EQ(t.ListTrace("g1", "p15").size(), 10u);
  });
}

TEST_P(StoreTest, PlayersComeInJoinOrderAndTheLatestJoinWins) {
  store->Write([&](StoreTransaction& t) {
    t.InsertGame(Game("g1", "AAAAA"));
    t.InsertGame(Game("g2", "BBBBB"));
    // p2 joins before p1, so that a list sorted by player id instead of join order would be
    // caught. p2 then joins g2 as well, with a later order, which makes g2 its latest game.
    t.InsertPlayer(Player("g1", "p2", t.NextJoinOrder()));
    t.InsertPlayer(Player("g1", "p1", t.NextJoinOrder()));
    t.InsertPlayer(Player("g2", "p2", t.NextJoinOrder()));
  });
  std::vector<PlayerRow> players;
  std::optional<std::string> latest;
  store->Read([&](StoreTransaction& t) {
    players = t.ListPlayers("g1");
    latest = t.LatestJoinedGame("p2");
  });
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0].playerId, "p2");
  EXPECT_EQ(players[1].playerId, "p1");
  EXPECT_EQ(latest, "g2");

  store->Write([&](StoreTransaction& t) {
    // Updates go by whole row: read it, change fields, write it back. Fields left alone, such as
    // outOfBoundsSince, must come back still unset.
    PlayerRow p = *t.FindPlayer("g1", "p1");
    p.reportedAt = At(30);
    p.deadAt = At(31);
    p.latitude = 47.5;
    p.traceLength = 12.5;
    t.UpdatePlayer(p);
    // With its later entry deleted, p2's latest game falls back to g1.
    t.DeletePlayer("g2", "p2");
  });
  std::optional<PlayerRow> p1;
  store->Read([&](StoreTransaction& t) {
    p1 = t.FindPlayer("g1", "p1");
    latest = t.LatestJoinedGame("p2");
  });
  ASSERT_TRUE(p1);
  EXPECT_EQ(p1->reportedAt, At(30));
  EXPECT_EQ(p1->deadAt, At(31));
  EXPECT_FALSE(p1->outOfBoundsSince);
  EXPECT_EQ(p1->latitude, 47.5);
  EXPECT_EQ(p1->traceLength, 12.5);
  EXPECT_EQ(latest, "g1");
}

TEST_P(StoreTest, LobbyGamesInABoxAreThoseInTheLobbyInsideIt) {
  store->Write([&](StoreTransaction& t) {
    // The other three games each miss by one condition: outside by its centre, started by its
    // status, and old by its creation at At(-100), before the cutoff of At(-10).
    GameRow inside = Game("in", "AAAAA");
    GameRow outside = Game("out", "BBBBB");
    outside.settings.centerX = 5000;
    GameRow started = Game("started", "CCCCC");
    started.status = GameStatus::playing;
    GameRow old = Game("old", "DDDDD");
    old.createdAt = At(-100);
    for (const auto& g : {inside, outside, started, old})
      t.InsertGame(g);
  });
  std::vector<GameRow> games;
  store->Read([&](StoreTransaction& t) {
    // The default centre (100, -200) lies inside this box; an x of 5000 does not.
    games = t.ListLobbyGamesIn({0, 1000, -1000, 0}, At(-10));
  });
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].id, "in");
}

TEST_P(StoreTest, GameCountsAreTheLobbiesTheRunningGamesAndTheirPlayers) {
  // Two lobbies, two running games and one over; players in each kind.
  const struct {
    const char* id;
    GameStatus status;
    int players;
  } games[] = {{"lobby1", GameStatus::lobby, 2},
               {"lobby2", GameStatus::lobby, 0},
               {"run1", GameStatus::playing, 3},
               {"run2", GameStatus::playing, 1},
               {"over", GameStatus::over, 4}};
  store->Write([&](StoreTransaction& t) {
    int n = 0;
    for (const auto& g : games) {
      // Gives CODEA to CODEE, as unfinished games cannot share a code.
      GameRow row = Game(g.id, std::string("CODE") + static_cast<char>('A' + n++));
      row.status = g.status;
      t.InsertGame(row);
      for (int p = 0; p < g.players; ++p)
        t.InsertPlayer(Player(g.id, "p" + std::to_string(p), t.NextJoinOrder()));
    }
  });
  GameCounts counts;
  store->Read([&](StoreTransaction& t) { counts = t.CountGames(); });
  // lobby2 counts as open although it has no players.
  EXPECT_EQ(counts.open, 2);
  EXPECT_EQ(counts.running, 2);
  // 3 players in run1 and 1 in run2; those waiting in a lobby or left in the finished game are not
  // counted.
  EXPECT_EQ(counts.playersRunning, 4);
}

TEST_P(StoreTest, PlayAreasAreThoseOfGamesPlayedAndOfRecentLobbies) {
  struct Case {
    const char* id;
    GameStatus status;
    int createdAt;
    bool listed;
  };
  // The age limit applies to lobbies only: both the stale lobby and the running game were created
  // at At(-100), before the cutoff of At(-10), yet the running game is listed.
  const Case cases[] = {
      {"lobby", GameStatus::lobby, 0, true},
      {"stale lobby", GameStatus::lobby, -100, false},
      {"playing", GameStatus::playing, -100, true},
      {"over", GameStatus::over, 0, false},
  };
  std::vector<PlayArea> expected;
  store->Write([&](StoreTransaction& t) {
    int n = 0;
    for (const Case& c : cases) {
      GameRow g = Game(c.id, std::string(5, static_cast<char>('A' + n)));
      g.status = c.status;
      g.createdAt = At(c.createdAt);
      // Each game gets values of its own, so a mixed-up row or field shows. The third, with n = 2,
      // has latitude 52, longitude -5.5 and radius 300.
      g.settings.centerLat = 50 + n;
      g.settings.centerLong = -3.5 - n;
      g.settings.radius = 100 * (n + 1);
      t.InsertGame(g);
      if (c.listed)
        expected.push_back({50.0 + n, -3.5 - n, 100.0 * (n + 1)});
      ++n;
    }
  });
  std::vector<PlayArea> areas;
  store->Read([&](StoreTransaction& t) { areas = t.ListPlayAreas(At(-10)); });
  const auto byLatitude = [](const PlayArea& a, const PlayArea& b) {
    return a.latitude < b.latitude;
  };
  // Sorted so that the comparison does not depend on the order the store returns. expected is
  // already in this order, because the latitude rises with n.
  std::sort(areas.begin(), areas.end(), byLatitude);
  EXPECT_EQ(areas, expected);
}

TEST_P(StoreTest, TracesItemsPingsAndStats) {
  constexpr int kLongPath = 21;
  store->Write([&](StoreTransaction& t) {
    GameRow g = Game("g1", "AAAAA");
    g.status = GameStatus::over;
    g.endedAt = At(100);
    t.InsertGame(g);
    t.InsertGame(Game("g2", "BBBBB"));
    t.InsertPlayer(Player("g1", "p1", t.NextJoinOrder()));
    t.InsertPlayer(Player("g1", "p2", t.NextJoinOrder()));
    t.InsertPlayer(Player("g2", "p1", t.NextJoinOrder()));
    // The later point goes in first, to show that the path is read back by time.
    t.AppendTracePoint("g1", "p1", {1, 2, 3, 4, At(2)});
    t.AppendTracePoint("g1", "p1", {5, 6, 7, 8, At(1)});
    // The same player in another game; this point must not turn up in the path of g1.
    t.AppendTracePoint("g2", "p1", {9, 9, 9, 9, At(1)});
    // Long enough to be stored in more than one piece.
    for (int k = 0; k < kLongPath; ++k)
      t.AppendTracePoint("g1", "p2", {0.5 * k, -0.25 * k, 55.0 + k * 1e-7, 13.0, At(10 + k)});
    // Inserted before i1 but found at the later time, so i1 must come first in the list. Only i1
    // has an activation time, so it alone counts as activated.
    t.InsertItem({"i2", "g1", "p1", 0, At(20), std::nullopt, 0, 0, 0, 0});
    t.InsertItem({"i1", "g1", "p1", 0, At(10), At(15), 1, 2, 3, 4});
    t.InsertPing({"k1", "g1", "p1", 2, 0.5, -0.5, At(1)});
    t.InsertPing({"k2", "g1", "p1", 3, 0, 0, At(20)});
    // The second call adds to the row instead of replacing it: one game played in each role, and
    // 100.5 + 50 = 150.5 metres.
    t.AddStats("p1", {1, 0, 1, 0, 100.5});
    t.AddStats("p1", {0, 1, 0, 0, 50});
  });
  std::vector<TracePoint> trace, longTrace;
  std::vector<ItemRow> items, activated;
  std::vector<PingRow> pings;
  StatsRow stats, none;
  store->Read([&](StoreTransaction& t) {
    trace = t.ListTrace("g1", "p1");
    longTrace = t.ListTrace("g1", "p2");
    items = t.ListItems("g1");
    activated = t.ListActivatedItems("g1");
    pings = t.ListPingsSince("g1", At(10));
    stats = t.GetStats("p1");
    // A player without statistics reads as zeros, not as an error.
    none = t.GetStats("nobody");
  });
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0].x, 5);  // time order, not insertion order
  ASSERT_EQ(longTrace.size(), std::size_t{kLongPath});
  for (int k = 0; k < kLongPath; ++k) {
    EXPECT_EQ(longTrace[k].x, 0.5 * k);
    EXPECT_EQ(longTrace[k].y, -0.25 * k);
    // Compared exactly, with the same expression that wrote it, so a store that rounded
    // coordinates would fail.
    EXPECT_EQ(longTrace[k].latitude, 55.0 + k * 1e-7);
    EXPECT_EQ(longTrace[k].time, At(10 + k));
  }
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].itemId, "i1");
  EXPECT_EQ(items[0].activatedAt, At(15));
  EXPECT_FALSE(items[1].activatedAt);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0].itemId, "i1");
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].pingId, "k2");
  EXPECT_EQ(stats.playedBountyHunter, 1);
  EXPECT_EQ(stats.playedOutlaw, 1);
  EXPECT_EQ(stats.wonBountyHunter, 1);
  EXPECT_EQ(stats.wonOutlaw, 0);
  EXPECT_DOUBLE_EQ(stats.metersTraveled, 150.5);
  EXPECT_EQ(none.playedOutlaw, 0);
}

// Old games go with everything that is theirs but the statistics: an ended one by its end, one
// never started by its creation.
TEST_P(StoreTest, DeletedGamesTakeTheirPlayersPathsItemsAndPingsWithThem) {
  store->Write([&](StoreTransaction& t) {
    GameRow ended = Game("ended", "AAAAA");
    ended.status = GameStatus::over;
    ended.startedAt = At(5);
    ended.endedAt = At(100);
    t.InsertGame(ended);
    GameRow lobby = Game("lobby", "BBBBB");
    lobby.createdAt = At(10);
    t.InsertGame(lobby);
    GameRow playing = Game("playing", "CCCCC");
    playing.status = GameStatus::playing;
    playing.startedAt = At(5);
    t.InsertGame(playing);
    // The same player is in all three games, so deletion has to go by game: removing p1's rows
    // everywhere would empty the games that stay.
    for (const char* g : {"ended", "lobby", "playing"}) {
      t.InsertPlayer(Player(g, "p1", t.NextJoinOrder()));
      for (int k = 0; k < 20; ++k)  // more than one piece of a path
        t.AppendTracePoint(g, "p1", {1.0 * k, 0, 0, 0, At(20 + k)});
      t.InsertItem({std::string("i-") + g, g, "p1", 0, At(20), std::nullopt, 0, 0, 0, 0});
      t.InsertPing({std::string("k-") + g, g, "p1", 2, 0, 0, At(20)});
    }
    t.AddStats("p1", {1, 0, 1, 0, 10});
  });
  // deleted counts games, not the rows that go with them. left names the games that must remain
  // after the step.
  struct Case {
    int endedBefore;
    int lobbiesCreatedBefore;
    std::int64_t deleted;
    std::vector<std::string> left;
  };
  // The steps run in turn on one store, each starting from what the last one left. The bounds are
  // exclusive: the game ended at At(100) stays with a limit of 100 and goes with 101, and the
  // lobby created at At(10) stays with 10 and goes with 11.
  const Case cases[] = {
      {100, 10, 0, {"ended", "lobby", "playing"}},
      {101, 10, 1, {"lobby", "playing"}},
      {101, 11, 1, {"playing"}},
      {10'000, 10'000, 0, {"playing"}},  // a game not over stays, however old
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endedBefore);
    // A value no deletion can return, so a result that was never set is noticed.
    std::int64_t deleted = -1;
    store->Write([&](StoreTransaction& t) {
      deleted = t.DeleteGames(At(c.endedBefore), At(c.lobbiesCreatedBefore));
    });
    EXPECT_EQ(deleted, c.deleted);
    for (const char* g : {"ended", "lobby", "playing"}) {
      const bool left = std::find(c.left.begin(), c.left.end(), g) != c.left.end();
      // Asked outside the transaction as well, as both ways of reading must agree on whether the
      // game is gone.
      EXPECT_EQ(store->ReadGame(g, true) != nullptr, left) << g;
      store->Read([&](StoreTransaction& t) {
        EXPECT_EQ(t.FindGame(g).has_value(), left) << g;
        EXPECT_EQ(t.ListPlayers(g).size(), left ? 1u : 0u) << g;
        EXPECT_EQ(t.ListTrace(g, "p1").size(), left ? 20u : 0u) << g;
        EXPECT_EQ(t.ListItems(g).size(), left ? 1u : 0u) << g;
        EXPECT_EQ(t.ListPingsSince(g, At(0)).size(), left ? 1u : 0u) << g;
        EXPECT_EQ(t.FindItem(std::string("i-") + g).has_value(), left) << g;
      });
    }
  }
  StatsRow stats;
  store->Read([&](StoreTransaction& t) { stats = t.GetStats("p1"); });
  // Statistics belong to the player and outlast the games they came from.
  EXPECT_EQ(stats.playedBountyHunter, 1);
}

TEST_P(StoreTest, AReopenedStoreHasEverythingWritten) {
  store->Write([&](StoreTransaction& t) {
    t.InsertGame(Game("g1", "AAAAA"));
    t.InsertPlayer(Player("g1", "p1", t.NextJoinOrder()));
  });
  // Closes the first store before the second opens, as in a restart; a kind that instances cannot
  // share needs this.
  store.reset();
  store = GetParam().reopen(dir.path());
  EXPECT_TRUE(store->Healthy());
  store->Read([&](StoreTransaction& t) {
    EXPECT_TRUE(t.FindGame("g1"));
    EXPECT_EQ(t.ListPlayers("g1").size(), 1u);
  });
}

// Runs every TEST_P above once per kind. StoreKindName puts the kind's name into the test name, so
// the names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::ValuesIn(testing::StoreKinds()),
                         testing::StoreKindName);

}  // namespace
}  // namespace pursuit
