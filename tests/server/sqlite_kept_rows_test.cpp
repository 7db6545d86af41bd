// The SQLite writer keeps the rows of the games it writes, and hands each game's state to the
// readers after every commit. Both must always be what the file holds: a whole game is played
// through the rules, and after each step the writer's rows, the state a poll reads and a read
// of the file are compared. A write that fails and one of another server are covered too.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "engine_harness.h"
#include "rules/game_service.h"
#include "store/sqlite_store.h"
#include "test_game.h"

namespace pursuit {
namespace {

using testing::kAnn;
using testing::kBob;
using testing::kCid;
using testing::kDan;
using testing::North;
using testing::Params;

class SqliteKeptRowsTest : public ::testing::Test {
 protected:
  void Advance(double seconds) { now = After(now, seconds); }
  void Report(const std::string& player, double metresNorth, double east = 8.0) {
    service.ReportPosition(game, player, {0, 0, North(metresNorth), east});
  }

  // Every player's path, by join order.
  static std::vector<std::vector<TracePoint>> Paths(StoreTransaction& t, const GameState& state) {
    std::vector<std::vector<TracePoint>> paths;
    for (const PlayerRow& p : state.players)
      paths.push_back(t.ListTrace(p.gameId, p.playerId));
    return paths;
  }
  GameState FromFile() {
    GameState state;
    store.Read([&](StoreTransaction& t) {
      state = {t.FindGame(game).value(), t.ListPlayers(game), t.ListItems(game)};
      filePaths = Paths(t, state);
    });
    return state;
  }
  GameState FromWriter() {
    GameState state;
    store.Write([&](StoreTransaction& t) {
      state = {t.FindGame(game).value(), t.ListPlayers(game), t.ListItems(game)};
      EXPECT_EQ(*t.SharedPlayers(game), state.players);
      writerPaths = Paths(t, state);
      std::vector<ItemRow> activated;
      for (const ItemRow& item : state.items)
        if (item.activatedAt)
          activated.push_back(item);
      EXPECT_EQ(t.ListActivatedItems(game), activated);
      for (const PlayerRow& p : state.players)
        EXPECT_EQ(t.FindPlayer(game, p.playerId), p);
      EXPECT_FALSE(t.FindPlayer(game, "e0000000-0000-4000-8000-000000000005"));
    });
    return state;
  }
  // What a poll reads, what the writer goes on from and what the file holds, all the same.
  void ExpectAllAgree(const char* step) {
    SCOPED_TRACE(step);
    const GameState file = FromFile();
    const auto withItems = store.ReadGame(game, true);
    ASSERT_TRUE(withItems);
    EXPECT_EQ(*withItems, file);
    const auto withoutItems = store.ReadGame(game, false);
    ASSERT_TRUE(withoutItems);
    EXPECT_EQ(withoutItems->players, file.players);
    EXPECT_EQ(FromWriter(), file);
    EXPECT_EQ(writerPaths, filePaths);
  }

  testing::TempDir dir;
  SqliteStore store{dir.path() / "pursuit.db"};
  IdSource ids{7};
  UtcInstant now = UtcInstant(std::chrono::seconds(1'800'000'000));
  GameService service{store, RuleSettings{}, [this] { return now; }, ids};
  std::string game;
  std::vector<std::vector<TracePoint>> filePaths, writerPaths;
};

TEST_F(SqliteKeptRowsTest, EveryStepOfAGameLeavesTheKeptRowsAsTheFileHoldsThem) {
  const auto created = service.CreateNewGame(kAnn, Params(), "198.51.100.7");
  game = *created.gameId;
  for (const auto& [id, name] :
       {std::pair{kAnn, "QW5u"}, {kBob, "Qm9i"}, {kCid, "Q2lk"}, {kDan, "RGFu"}}) {
    service.JoinGame(*created.gameKey, id, name);
    ExpectAllAgree("joined");
  }
  service.LeaveGame(game, kDan);
  ExpectAllAgree("left");
  service.SetOutlaw(game, kBob);
  ExpectAllAgree("outlaw chosen");
  service.StartGame(game, kAnn);
  ExpectAllAgree("started");
  // A report at the centre's own longitude and one west of it: directions and speeds of 0,
  // negative ones, and -0.0, which SQLite gives back as 0.0.
  Report(kBob, 0);
  Report(kAnn, 100);
  Report(kCid, 200, 7.9995);
  Advance(5);
  Report(kBob, 0, 7.9998);
  Report(kAnn, 90);
  Report(kCid, 200, 7.9995);
  ExpectAllAgree("reports");

  Advance(60);
  const auto items = service.GetItems(game);
  ASSERT_EQ(items.size(), 1u);
  ExpectAllAgree("bomb given");
  service.ActivateItem(items[0].itemId.ToString(), {0, 0, North(0), 8.0});
  ExpectAllAgree("bomb activated");
  service.SetPing(game, kAnn, 2, 1.5, -2.5);
  Advance(46);
  Report(kBob, 200);
  Report(kAnn, 10);  // walks into the armed bomb
  ExpectAllAgree("a hunter dead");

  // A write that fails after changing a row is rolled back, in the file and in the kept rows.
  EXPECT_THROW(store.Write([&](StoreTransaction& t) {
    PlayerRow p = t.ListPlayers(game).at(2);
    p.x = 12345;
    t.AppendTracePoint(game, p.playerId, {1, 2, North(3), 8.0, now});
    t.UpdatePlayer(p);
    GameRow g = t.FindGame(game).value();
    g.winnerTeam = "outlaw";
    t.UpdateGame(g);
    throw std::runtime_error("refused halfway");
  }),
               std::runtime_error);
  ExpectAllAgree("a failed write");

  // A list shared out stays as it was when a player is written after.
  store.Write([&](StoreTransaction& t) {
    const auto shared = t.SharedPlayers(game);
    const std::vector<PlayerRow> before = *shared;
    PlayerRow p = before.at(1);
    p.x += 7;
    t.UpdatePlayer(p);
    EXPECT_EQ(*shared, before);
    EXPECT_EQ(t.SharedPlayers(game)->at(1), p);
  });
  ExpectAllAgree("a shared list");

  Report(kCid, 200);
  Report(kBob, 205);
  EXPECT_TRUE(service.TryCatch(kCid, game).found);
  ExpectAllAgree("caught");
  EXPECT_EQ(store.ReadGame(game, false)->game.status, GameStatus::over);
}

TEST_F(SqliteKeptRowsTest, ASecondServerOnTheSameFileIsRefused) {
  try {
    SqliteStore second(dir.path() / "pursuit.db");
    ADD_FAILURE() << "a second store opened the file";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("in use by another server"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace pursuit
