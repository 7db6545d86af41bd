// Each table's one column list against the tables both stores create: a column added to a
// schema and not to its list, or to the list alone, or listed out of order, fails here.
#include "store/table_columns.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine_harness.h"
#include "pg_test_schema.h"
#include "store/pg_store.h"
#include "store/sqlite_store.h"

namespace pursuit {
namespace {

struct TableCase {
  const char* table;
  // The listed columns with the ones each store has beside them, in the schema's order.
  std::string sqlite;  // empty: not a table of the SQLite store
  std::string pg;
};

std::vector<TableCase> Cases() {
  return {
      {"games", ColumnNames<GameColumns>(), ColumnNames<GameColumns>()},
      {"players", ColumnNames<PlayerColumns>() + ",path_tail,path_chunk",
       ColumnNames<PlayerColumns>()},
      {"items", ColumnNames<ItemColumns>(), ColumnNames<ItemColumns>()},
      {"pings", ColumnNames<PingColumns>(), ColumnNames<PingColumns>()},
      {"stats", ColumnNames<StatsColumns>({"player_id"}), ColumnNames<StatsColumns>({"player_id"})},
      {"trace_points", "", ColumnNames<TracePointColumns>({"seq", "game_id", "player_id"})},
  };
}

TEST(TableColumnsTest, EachListIsItsSqliteTablesColumnsInOrder) {
  testing::TempDir dir;
  const auto file = dir.path() / "pursuit.db";
  { SqliteStore store(file, "normal"); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid", -1, &s, nullptr),
      SQLITE_OK);
  for (const TableCase& c : Cases()) {
    if (c.sqlite.empty())
      continue;
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, c.table, -1, SQLITE_STATIC);
    std::string columns;
    while (sqlite3_step(s) == SQLITE_ROW)
      columns += (columns.empty() ? "" : ",") +
                 std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    EXPECT_EQ(columns, c.sqlite) << c.table;
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(TableColumnsTest, EachListIsItsPostgresTablesColumnsInOrder) {
  testing::PgTestSchema schema;
  { PgStore store(schema.url(), 1); }
  PgConnection conn(schema.url());
  const PgStatement columnsOf{"test_columns_of",
                              "SELECT column_name FROM information_schema.columns"
                              " WHERE table_schema = current_schema() AND table_name = $1"
                              " ORDER BY ordinal_position"};
  for (const TableCase& c : Cases()) {
    const PgResult r = conn.Run(columnsOf, {std::string(c.table)});
    std::string columns;
    for (int i = 0; i < r.Rows(); ++i)
      columns += (columns.empty() ? "" : ",") + r.Text(i, 0);
    EXPECT_EQ(columns, c.pg) << c.table;
  }
}

}  // namespace
}  // namespace pursuit
