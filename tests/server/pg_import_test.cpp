// Moving SQLite data into PostgreSQL: everything the server wrote reads back the same from the
// other store, join orders go on rising, and a target that has data is refused untouched.
#include "store/pg_import.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "child_process.h"
#include "engine_harness.h"
#include "pg_test_schema.h"
#include "store/sqlite_store.h"
#include "store/stored_parameters.h"

namespace pursuit {
namespace {

using testing::PgTestSchema;

// Counts in whole microseconds, so a time such as 1'800'000'000'123'456 has a part below the
// millisecond that a coarser copy would lose.
UtcInstant At(std::int64_t micros) {
  return UtcInstant(std::chrono::microseconds(micros));
}

// Values that a 15-digit text form would change.
constexpr double kLat = 55.005712345678912;
// The sum is 0.30000000000000004 as a double, and 15 digits would make it 0.3. The checks on it
// use EXPECT_EQ, not a tolerance, so one changed bit fails them.
constexpr double kOdd = 0.1 + 0.2;
// The first player's path fills more than one of the SQLite store's chunks.
constexpr int kPathPoints[] = {11, 3};

// Writes the whole data set in one transaction: one game, two players, 14 path points, one item,
// one ping and one row of stats. The tests repeat these ids and counts as literals, so a change
// here has to be carried over to them.
void Fill(Store& store) {
  store.Write([](StoreTransaction& t) {
    GameRow g;
    g.id = "6f1c1d2e-0000-4000-8000-000000000001";
    g.code = "KQ7XH";
    g.status = GameStatus::over;
    g.createdBy = "c0000000-0000-4000-8000-000000000001";
    g.createdByName = "Rm94";
    g.createdAt = At(1'800'000'000'123'456);
    g.startedAt = At(1'800'000'060'000'000);
    g.endedAt = At(1'800'000'900'000'000);
    StringMap parameters;
    parameters.Set("paramRevealTime", "60");
    parameters.Set("paramCenterLat", "55.0057");
    g.parameters = EncodeParameters(parameters);
    // Differs on purpose from paramCenterLat above, which is 55.0057: settings worked out again
    // from the parameters, instead of copied, would not compare equal to kLat.
    g.settings.centerLat = kLat;
    g.settings.centerX = kOdd;
    g.winnerTeam = "bountyHunters";
    g.winnerPlayer = "SHVudGVy";
    t.InsertGame(g);
    for (int i = 0; i < 2; ++i) {
      PlayerRow p;
      p.gameId = g.id;
      p.playerId = "c0000000-0000-4000-8000-00000000000" + std::to_string(i + 1);
      p.playerName = "TmFtZQ==";
      p.colorIndex = i;
      // The store hands out the number, 1 and then 2 in a new file. The check on the next number
      // after the import builds on that.
      p.joinOrder = t.NextJoinOrder();
      p.isOutlaw = i == 0;
      p.joinedAt = At(1'800'000'001'000'000 + i);
      p.reportedAt = At(1'800'000'899'000'000);
      p.latitude = kLat;
      p.traceLength = kOdd * 1000;
      // One player with a time of death and one without, so that both a set and a null column
      // cross over.
      p.deadAt = i == 1 ? std::optional<UtcInstant>(At(1'800'000'500'000'000)) : std::nullopt;
      t.InsertPlayer(p);
      // Each point carries its index k in x, y and time, so a point that is lost or out of order
      // shows up in the values read back.
      for (int k = 0; k < kPathPoints[i]; ++k)
        t.AppendTracePoint(g.id, p.playerId, {kOdd * k, -kOdd * k, kLat, 11.9, At(k)});
    }
    t.InsertItem({"7a000000-0000-4000-8000-000000000001", g.id,
                  "c0000000-0000-4000-8000-000000000001", 0, At(5), At(6), kLat, 11.9, kOdd, 2});
    t.InsertPing({"8b000000-0000-4000-8000-000000000001", g.id,
                  "c0000000-0000-4000-8000-000000000002", 1, kOdd, -3.5, At(7)});
    t.AddStats("c0000000-0000-4000-8000-000000000002", {1, 0, 1, 0, kOdd * 1000});
  });
}

// Gives each test its own folder and PostgreSQL schema. The file does not exist until a test opens
// a store on it. `file` is built from `dir` and must stay declared after it; stores local to a
// test body are closed before either goes.
class PgImportTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  PgTestSchema schema;
  std::filesystem::path file = dir.path() / "pursuit.db";
};

TEST_F(PgImportTest, EverythingReadsBackTheSame) {
  {
    // The block closes this store before the import starts, since a store keeps its file to itself
    // while it is open and a second one on it is refused.
    SqliteStore sqlite(file);
    Fill(sqlite);
  }
  PgStore pg(schema.url(), 2);
  ImportCounts counts = ImportSqliteIntoPg(file, pg);
  EXPECT_EQ(counts["games"], 1);
  EXPECT_EQ(counts["players"], 2);
  // Points are counted singly, 11 + 3 = 14, although the SQLite store packs eight into a chunk:
  // the first path is one full chunk and a tail of three.
  EXPECT_EQ(counts["trace_points"], kPathPoints[0] + kPathPoints[1]);
  EXPECT_EQ(counts["items"], 1);
  EXPECT_EQ(counts["pings"], 1);
  EXPECT_EQ(counts["stats"], 1);

  SqliteStore sqlite(file);
  const std::string gameId = "6f1c1d2e-0000-4000-8000-000000000001";
  // Puts ids, times and flags into one text that can be compared between the stores. Doubles are
  // checked directly instead, because std::to_string keeps six decimals and would hide a small
  // change.
  auto snapshot = [&](Store& store) {
    std::string out;
    store.Read([&](StoreTransaction& t) {
      GameRow g = *t.FindGame(gameId);
      out += g.id + g.code + std::to_string(static_cast<int>(g.status)) + g.createdBy +
             std::to_string(g.createdAt.time_since_epoch().count()) +
             std::to_string(g.startedAt->time_since_epoch().count()) +
             std::to_string(g.endedAt->time_since_epoch().count()) + g.winnerTeam + g.winnerPlayer;
      // Compares decoded pairs, so the two stores may hold the parameters in different text as
      // long as they mean the same.
      for (const auto& [k, v] : DecodeParameters(g.parameters))
        out += k + "=" + v + ";";
      EXPECT_EQ(g.settings.centerLat, kLat);
      EXPECT_EQ(g.settings.centerX, kOdd);
      for (const PlayerRow& p : t.ListPlayers(gameId)) {
        out += p.playerId + std::to_string(p.joinOrder) + (p.isOutlaw ? "O" : "H") +
               (p.deadAt ? "dead" : "alive");
        EXPECT_EQ(p.latitude, kLat);
        EXPECT_EQ(p.traceLength, kOdd * 1000);
        std::vector<TracePoint> trace = t.ListTrace(gameId, p.playerId);
        out += std::to_string(trace.size());
        // Guards the index 2 below; the second player's path has exactly three points. A failed
        // ASSERT leaves only the inner lambda, and the text stays short.
        ASSERT_GE(trace.size(), 3u);
        EXPECT_EQ(trace[2].x, kOdd * 2);
        EXPECT_EQ(trace[2].time, At(2));
        // The last of n points has k = n - 1, so for the first player y must be -kOdd * 10. That
        // fails if the tail is missing or was put before the chunk.
        EXPECT_EQ(trace.back().y, -kOdd * static_cast<double>(trace.size() - 1));
      }
      std::vector<ItemRow> items = t.ListItems(gameId);
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].activatedAt, At(6));
      EXPECT_EQ(items[0].x, kOdd);
      std::vector<PingRow> pings = t.ListPingsSince(gameId, At(0));
      ASSERT_EQ(pings.size(), 1u);
      EXPECT_EQ(pings[0].x, kOdd);
      StatsRow s = t.GetStats("c0000000-0000-4000-8000-000000000002");
      EXPECT_EQ(s.wonBountyHunter, 1);
      EXPECT_EQ(s.metersTraveled, kOdd * 1000);
    });
    return out;
  };
  // Equal texts alone would not show that anything was copied. The search that follows looks for
  // the code, the status 2 of a finished game and the start of the creator's id, side by side as
  // the lambda joins them.
  EXPECT_EQ(snapshot(pg), snapshot(sqlite));
  // Not two empty snapshots.
  EXPECT_NE(snapshot(pg).find("KQ7XH2c0000000"), std::string::npos);
  EXPECT_NE(snapshot(pg).find("paramCenterLat=55.0057;"), std::string::npos);

  // Players who join after the move come after every one before it.
  std::int64_t next = 0;
  // The two imported players hold 1 and 2. A counter that began again in the new store would give
  // 1 here and sort a newcomer among them.
  pg.Write([&](StoreTransaction& t) { next = t.NextJoinOrder(); });
  EXPECT_EQ(next, 3);
}

TEST_F(PgImportTest, ATargetWithDataIsRefusedAndLeftAlone) {
  {
    SqliteStore sqlite(file);
    Fill(sqlite);
  }
  PgStore pg(schema.url(), 2);
  // A single row of stats is enough to make the target count as used, even though its key collides
  // with nothing in the file.
  pg.Write([](StoreTransaction& t) { t.AddStats("someone", {0, 1, 0, 1, 5}); });
  EXPECT_THROW(ImportSqliteIntoPg(file, pg), StoreError);
  pg.Read([](StoreTransaction& t) {
    EXPECT_FALSE(t.FindGame("6f1c1d2e-0000-4000-8000-000000000001"));
    EXPECT_EQ(t.GetStats("someone").wonOutlaw, 1);
  });
}

// Column names come from the file; one PostgreSQL does not know stops the import.
TEST_F(PgImportTest, AColumnPostgresDoesNotKnowStopsIt) {
  {
    SqliteStore sqlite(file);
    Fill(sqlite);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Inside a quoted identifier a doubled quote stands for one, so the column is really named x");
  // DROP TABLE games; -- with a quote of its own. Put into a statement without doubling it again,
  // that quote would end the name and the rest would be read as SQL.
  ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE pings ADD COLUMN \"x\"\"); DROP TABLE games; --\" TEXT",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  PgStore pg(schema.url(), 2);
  EXPECT_THROW(ImportSqliteIntoPg(file, pg), StoreError);
  pg.Read([](StoreTransaction& t) {
    // The games must be absent too, although the trouble is in the pings: a refused import may not
    // leave the tables it could copy.
    EXPECT_FALSE(t.FindGame("6f1c1d2e-0000-4000-8000-000000000001"));
  });
}

TEST_F(PgImportTest, AMissingFileIsAnError) {
  PgStore pg(schema.url(), 1);
  EXPECT_THROW(ImportSqliteIntoPg(dir.path() / "none.db", pg), StoreError);
  // SQLite creates a missing file when it opens one in the default way, so a mistyped path could
  // pass for an empty database. The import must leave no such file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "none.db"));
}

// The documented command: its exit status and what it prints.
TEST_F(PgImportTest, TheCommandCopiesAndSaysWhat) {
  {
    SqliteStore sqlite(file);
    Fill(sqlite);
  }
  // Runs the built import program with these arguments and returns its exit status. Every run is
  // given the same two output files.
  const auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {PURSUIT_IMPORT_SQLITE};
    argv.insert(argv.end(), args.begin(), args.end());
    testing::ChildProcess p(argv, dir.path() / "out.txt", dir.path() / "err.txt");
    return p.Wait(std::chrono::seconds(30));
  };
  // Status 2 is for arguments that cannot be used, here a missing target and then a URL of another
  // database. Status 0 is a finished copy, and 1 an import that was refused.
  EXPECT_EQ(run({file.string()}), 2);
  EXPECT_EQ(run({file.string(), "mysql://db/x"}), 2);
  EXPECT_EQ(run({file.string(), schema.url()}), 0) << testing::ReadFile(dir.path() / "err.txt");
  // Read before the next run, which is given the same file.
  const std::string out = testing::ReadFile(dir.path() / "out.txt");
  EXPECT_NE(out.find("games: 1 rows"), std::string::npos) << out;
  EXPECT_NE(out.find("trace_points: 14 rows"), std::string::npos) << out;
  // A second run finds the data there and changes nothing.
  EXPECT_EQ(run({file.string(), schema.url()}), 1);
  EXPECT_NE(testing::ReadFile(dir.path() / "err.txt").find("already has"), std::string::npos);
}

}  // namespace
}  // namespace pursuit
