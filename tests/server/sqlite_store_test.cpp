// The SQLite file of an older server: opening it brings its schema up to date and keeps every
// row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "steady_path_writes.h"
#include "store/sqlite_store.h"

namespace pursuit {
namespace {

// The first schema version, as the first server wrote it, with one game of two players.
constexpr const char* kVersion1File = R"sql(
CREATE TABLE games(
  id TEXT PRIMARY KEY, code TEXT NOT NULL, status INTEGER NOT NULL,
  created_by TEXT NOT NULL, created_by_name TEXT NOT NULL, created_at INTEGER NOT NULL,
  started_at INTEGER, ended_at INTEGER, parameters TEXT NOT NULL,
  reveal_time REAL NOT NULL, max_game_time REAL NOT NULL, radius INTEGER NOT NULL,
  max_players INTEGER NOT NULL, head_start INTEGER NOT NULL,
  center_lat REAL NOT NULL, center_long REAL NOT NULL, center_x REAL NOT NULL,
  center_y REAL NOT NULL, winner_team TEXT NOT NULL, winner_player TEXT NOT NULL,
  following_game_id TEXT NOT NULL);
CREATE UNIQUE INDEX games_unfinished_code ON games(code) WHERE status < 2;
CREATE INDEX games_by_creator ON games(created_by, created_at);
CREATE INDEX games_by_centre ON games(status, center_x, center_y);
CREATE INDEX games_by_end ON games(ended_at);
CREATE TABLE players(
  game_id TEXT NOT NULL, player_id TEXT NOT NULL, player_name TEXT NOT NULL,
  color_index INTEGER NOT NULL, join_order INTEGER NOT NULL, is_outlaw INTEGER NOT NULL,
  joined_at INTEGER NOT NULL, reported_at INTEGER, x REAL NOT NULL, y REAL NOT NULL,
  latitude REAL NOT NULL, longitude REAL NOT NULL, speed REAL NOT NULL,
  direction REAL NOT NULL, speed_dir_calc_time INTEGER, speed_dir_x REAL NOT NULL,
  speed_dir_y REAL NOT NULL, out_of_bounds_since INTEGER, dead_at INTEGER,
  trace_length REAL NOT NULL,
  PRIMARY KEY(game_id, player_id));
CREATE INDEX players_by_join ON players(player_id, join_order);
CREATE TABLE trace_points(
  game_id TEXT NOT NULL, player_id TEXT NOT NULL, x REAL NOT NULL, y REAL NOT NULL,
  latitude REAL NOT NULL, longitude REAL NOT NULL, time INTEGER NOT NULL);
CREATE INDEX trace_points_by_player ON trace_points(game_id, player_id);
CREATE TABLE items(
  item_id TEXT PRIMARY KEY, game_id TEXT NOT NULL, owner_id TEXT NOT NULL,
  item_type INTEGER NOT NULL, due_at INTEGER NOT NULL, activated_at INTEGER,
  latitude REAL NOT NULL, longitude REAL NOT NULL, x REAL NOT NULL, y REAL NOT NULL);
CREATE INDEX items_by_game ON items(game_id, due_at);
CREATE TABLE pings(
  ping_id TEXT PRIMARY KEY, game_id TEXT NOT NULL, player_id TEXT NOT NULL,
  ping_type INTEGER NOT NULL, x REAL NOT NULL, y REAL NOT NULL, created INTEGER NOT NULL);
CREATE INDEX pings_by_game ON pings(game_id, created);
CREATE TABLE stats(
  player_id TEXT PRIMARY KEY, played_bounty_hunter INTEGER NOT NULL,
  played_outlaw INTEGER NOT NULL, won_bounty_hunter INTEGER NOT NULL,
  won_outlaw INTEGER NOT NULL, meters_traveled REAL NOT NULL);
PRAGMA user_version=1;
INSERT INTO games VALUES('g1','ABCDE',1,'c1','Rm94',10,20,NULL,'{"paramRevealTime":"60"}',
  60,900,500,8,120,55.0,13.0,100,-200,'','','');
INSERT INTO players VALUES('g1','p-late','TGF0ZQ==',1,7,0,11,NULL,1,2,55.0,13.0,0,0,NULL,0,0,
  NULL,NULL,0);
INSERT INTO players VALUES('g1','p-early','RWFybHk=',0,3,1,10,12,3,4,55.0,13.0,1.5,90,NULL,0,0,
  NULL,NULL,42.5);
INSERT INTO items VALUES('i1','g1','p-early',0,30,NULL,0,0,0,0);
INSERT INTO trace_points VALUES('g1','p-early',3,4,55.0,13.0,12);
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM k WHERE n<9)
  INSERT INTO trace_points SELECT 'g1','p-early',n,0,55.0,13.0,100-n FROM k;
INSERT INTO trace_points VALUES('g1','p-gone',0,0,55.0,13.0,13);
)sql";

TEST(SqliteStoreTest, AFileOfTheFirstSchemaKeepsEveryRowWhenOpened) {
  testing::TempDir dir;
  const auto file = dir.path() / "old.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kVersion1File, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  SqliteStore store(file);
  store.Read([](StoreTransaction& t) {
    const auto game = t.FindGame("g1");
    ASSERT_TRUE(game);
    EXPECT_EQ(game->code, "ABCDE");
    EXPECT_EQ(game->parameters, R"({"paramRevealTime":"60"})");
    EXPECT_EQ(game->settings.centerY, -200);
    EXPECT_EQ(t.FindUnfinishedGameByCode("ABCDE")->id, "g1");
    const auto players = t.ListPlayers("g1");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].playerId, "p-early");
    EXPECT_EQ(players[0].traceLength, 42.5);
    EXPECT_EQ(players[1].playerId, "p-late");
    EXPECT_EQ(t.FindPlayer("g1", "p-late")->joinOrder, 7);
    EXPECT_EQ(t.LatestJoinedGame("p-late"), "g1");
    EXPECT_EQ(t.ListItems("g1").size(), 1u);
    // Ten points, more than one chunk, in time order whatever order they were written in.
    const auto trace = t.ListTrace("g1", "p-early");
    ASSERT_EQ(trace.size(), 10u);
    EXPECT_EQ(trace[0].x, 3);
    EXPECT_EQ(trace[0].y, 4);
    EXPECT_EQ(trace[0].time.time_since_epoch().count(), 12);
    EXPECT_EQ(trace[1].x, 9);
    EXPECT_EQ(trace[9].x, 1);
    EXPECT_EQ(trace[9].time.time_since_epoch().count(), 99);
    EXPECT_TRUE(t.ListTrace("g1", "p-late").empty());
  });
  // A player joins the game again under the same id: still refused, as before the upgrade.
  PlayerRow again;
  again.gameId = "g1";
  again.playerId = "p-late";
  again.joinOrder = 8;
  EXPECT_THROW(store.Write([&](StoreTransaction& t) { t.InsertPlayer(again); }), StoreError);
}

std::vector<std::filesystem::path> Backups(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().find(".backup-") != std::string::npos)
      found.push_back(e.path());
  std::sort(found.begin(), found.end());
  return found;
}

// A file of an older schema is copied whole, as it was, before its migration; a new file and a
// file already migrated are not; the three newest copies are kept.
TEST(SqliteStoreTest, AnOlderSchemaIsBackedUpBeforeItsMigrationAndTheNewestThreeKept) {
  testing::TempDir dir;
  const auto file = dir.path() / "old.db";
  // Copies of earlier upgrades, older than any made now.
  for (const char* stamp :
       {"20200101T000000.000000Z", "20200102T000000.000000Z", "20200103T000000.000000Z"})
    std::ofstream(dir.path() / ("old.db.backup-" + std::string(stamp) + "-schema1")) << "old";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kVersion1File, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  { SqliteStore store(file); }
  auto backups = Backups(dir.path());
  ASSERT_EQ(backups.size(), 3u);
  EXPECT_EQ(backups[0].filename(), "old.db.backup-20200102T000000.000000Z-schema1");
  const auto copy = backups[2];
  EXPECT_TRUE(copy.filename().string().ends_with("-schema1")) << copy;
  // The copy is the first schema with its game, and opens on its own.
  ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT (SELECT user_version FROM pragma_user_version),"
                               " (SELECT count(*) FROM games), (SELECT count(*) FROM players)",
                               -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 1);
  EXPECT_EQ(sqlite3_column_int(s, 1), 1);
  EXPECT_EQ(sqlite3_column_int(s, 2), 2);
  sqlite3_finalize(s);
  sqlite3_close(db);

  // Opened again at the current schema, and a new file: no copy.
  { SqliteStore store(file); }
  { SqliteStore store(dir.path() / "new.db"); }
  EXPECT_EQ(Backups(dir.path()), backups);
}

// The log is copied into the database file by the store's own thread, while it runs: a copy
// of the file alone, without its log, already has what was written.
TEST(SqliteStoreTest, WritesReachTheDatabaseFileItselfWhileTheStoreIsOpen) {
  testing::TempDir dir;
  const auto file = dir.path() / "live.db";
  SqliteStore store(file);
  GameRow game;
  game.id = "g1";
  game.code = "ABCDE";
  game.parameters = "{}";
  store.Write([&](StoreTransaction& t) { t.InsertGame(game); });

  bool inFile = false;
  const auto copy = dir.path() / "copy.db";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!inFile && std::chrono::steady_clock::now() < until) {
    std::filesystem::remove(dir.path() / "copy.db-wal");
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    if (sqlite3_open(copy.c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM games WHERE id='g1'", -1, &s, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW)
        inFile = sqlite3_column_int(s, 0) == 1;
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    if (!inFile)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(inFile);
}

// Under steady writes SQLite never finds the log wholly copied when a write begins, so it never
// starts it again by itself: the writer does once the log is past its limit, here 1 MiB.
TEST(SqliteStoreTest, TheLogStaysNearItsLimitUnderSteadyWritesAndReads) {
  testing::TempDir dir;
  const auto file = dir.path() / "busy.db";
  SqliteStore store(file, "normal", SqliteStore::kMinLogLimitBytes);
  testing::AddSteadyGame(store);
  std::atomic<bool> writing{true};
  std::thread reader([&] {
    while (writing)
      store.Read([&](StoreTransaction& t) { t.FindGame("g1"); });
  });
  EXPECT_EQ(testing::WriteSteadily(store), 0);
  writing = false;
  reader.join();

  // Kept, the log would hold every page of every commit: some 26 MiB here. Started again now and
  // then, it stays within a few times its limit, the writes going on while each restart is
  // prepared.
  EXPECT_LT(std::filesystem::file_size(dir.path() / "busy.db-wal"), 12u * 1024 * 1024);
  std::size_t points = 0;
  store.Read([&](StoreTransaction& t) { points = t.ListTrace("g1", "p7").size(); });
  EXPECT_EQ(points, std::size_t{testing::kSteadyPoints});
}

// Game `gameId` with one player, `playerId`, who has walked `points` points.
void AddWalkedPlayer(SqliteStore& store, const std::string& gameId, const std::string& playerId,
                     int points, std::optional<UtcInstant> endedAt = std::nullopt) {
  store.Write([&](StoreTransaction& t) {
    GameRow game;
    game.id = gameId;
    game.code = gameId;
    game.parameters = "{}";
    if (endedAt) {
      game.status = GameStatus::over;
      game.endedAt = endedAt;
    }
    t.InsertGame(game);
    PlayerRow player;
    player.gameId = gameId;
    player.playerId = playerId;
    player.joinOrder = t.NextJoinOrder();
    t.InsertPlayer(player);
  });
  for (int k = 0; k < points; ++k)
    store.Write([&](StoreTransaction& t) {
      t.AppendTracePoint(gameId, playerId, {1.0 * k, 0, 0, 0, UtcInstant(std::chrono::seconds(k))});
    });
}

std::int64_t CountRows(const std::filesystem::path& file, const char* table) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  std::int64_t count = -1;
  if (sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &s,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW)
    count = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return count;
}

// A path that the file holds badly is an error of the store, not a crash, a read past the end
// or a walk without end.
TEST(SqliteStoreTest, ABadlyStoredPathIsAStoreError) {
  struct Case {
    const char* what;
    const char* damage;
  };
  const Case cases[] = {
      {"a tail of part of a point", "UPDATE players SET path_tail=x'00010203'"},
      {"a chunk of part of a point", "UPDATE path_chunks SET points=x'0001'"},
      {"a chunk that is not there", "UPDATE players SET path_chunk=path_chunk+100"},
      {"a chunk naming itself", "UPDATE path_chunks SET previous=chunk_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const auto file = dir.path() / "bad.db";
    {
      SqliteStore store(file);
      AddWalkedPlayer(store, "g1", "p1", 2 * 8 + 3);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, c.damage, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    SqliteStore store(file);
    EXPECT_THROW(store.Read([](StoreTransaction& t) { t.ListTrace("g1", "p1"); }), StoreError);
  }
}

// Deleting an old game, or a player who leaves, leaves no chunk of a path behind.
TEST(SqliteStoreTest, NoChunkOfAPathOutlivesItsPlayerOrItsGame) {
  testing::TempDir dir;
  const auto file = dir.path() / "paths.db";
  {
    SqliteStore store(file);
    const UtcInstant ended(std::chrono::seconds(1000));
    AddWalkedPlayer(store, "old", "p1", 3 * 8 + 5, ended);
    AddWalkedPlayer(store, "lobby", "p2", 8 + 1);
    AddWalkedPlayer(store, "on", "p3", 8);
    ASSERT_EQ(CountRows(file, "path_chunks"), 3 + 1 + 1);
    std::int64_t deleted = 0;
    store.Write([&](StoreTransaction& t) {
      deleted = t.DeleteGames(ended + std::chrono::seconds(1), UtcInstant{});
      t.DeletePlayer("lobby", "p2");
    });
    EXPECT_EQ(deleted, 1);
    store.Read([](StoreTransaction& t) { EXPECT_EQ(t.ListTrace("on", "p3").size(), 8u); });
  }
  EXPECT_EQ(CountRows(file, "path_chunks"), 1);
}

// A flush the disk refused may have lost pages of the log that a later flush would not bring
// back, and the log holds nothing past a lost page: after it no write counts as done, even
// when the disk takes the next flush, and the health check says so.
std::atomic<bool> flushesFail{false};
bool FlushUnlessFailing(int fd) {
  return !flushesFail && SqliteStore::FlushToDisk(fd);
}

TEST(SqliteStoreTest, AfterAFailedFlushOfTheLogNoWriteIsTakenAndTheStoreIsUnhealthy) {
  testing::TempDir dir;
  const auto file = dir.path() / "flush.db";
  auto game = [](const char* id) {
    GameRow g;
    g.id = id;
    g.code = id;
    g.parameters = "{}";
    return g;
  };
  {
    flushesFail = false;
    SqliteStore store(file, "full", SqliteStore::kDefaultLogLimitBytes, &FlushUnlessFailing);
    store.Write([&](StoreTransaction& t) { t.InsertGame(game("before")); });
    EXPECT_TRUE(store.Healthy());

    flushesFail = true;
    EXPECT_THROW(store.Write([&](StoreTransaction& t) { t.InsertGame(game("failed")); }),
                 StoreError);
    flushesFail = false;
    bool ran = false;
    EXPECT_THROW(store.Write([&](StoreTransaction& t) {
      ran = true;
      t.InsertGame(game("after"));
    }),
                 StoreError);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(store.Healthy());
  }
  SqliteStore reopened(file);
  EXPECT_TRUE(reopened.Healthy());
  bool before = false;
  bool after = true;
  reopened.Read([&](StoreTransaction& t) {
    before = t.FindGame("before").has_value();
    after = t.FindGame("after").has_value();
  });
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  reopened.Write([&](StoreTransaction& t) { t.InsertGame(game("again")); });
}

}  // namespace
}  // namespace pursuit
