#include "store/pg_import.h"

#include <sqlite3.h>

#include <charconv>
#include <memory>
#include <set>
#include <vector>

#include "store/sqlite_store.h"

namespace pursuit {
namespace {

// Parents before children; the order the SQLite store wrote them in within each table.
// Each table in the order its rows were made: games and players have no rowid, being kept in
// the order of their keys.
struct Table {
  const char* name;
  const char* order;
};
const Table kTables[] = {{"games", "created_at, id"}, {"players", "join_order"},
                         {"trace_points", "rowid"},   {"items", "rowid"},
                         {"pings", "rowid"},          {"stats", "rowid"}};

const PgStatement kColumnsOf{"import_columns_of",
                             "SELECT column_name FROM information_schema.columns"
                             " WHERE table_schema = current_schema() AND table_name = $1"};
const PgStatement kResetJoinOrder{
    "import_reset_join_order",
    "SELECT setval('join_order_seq', (SELECT COALESCE(MAX(join_order), 0) + 1 FROM players),"
    " false)"};

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A value as PostgreSQL reads it back exactly: doubles in their shortest exact form (SQLite's
// own text form keeps only 15 digits).
PgParam ColumnText(sqlite3_stmt* s, int column) {
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_FLOAT: {
      char buffer[32];
      auto [end, ec] =
          std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_double(s, column));
      return std::string(buffer, end);
    }
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
    }
  }
}

std::int64_t CopyTable(sqlite3* db, PgConnection& pg, const std::string& table,
                       const std::string& order) {
  std::set<std::string> targetColumns;
  PgResult columns = pg.Run(kColumnsOf, {table});
  for (int i = 0; i < columns.Rows(); ++i)
    targetColumns.insert(columns.Text(i, 0));

  sqlite3_stmt* raw = nullptr;
  const std::string select = "SELECT * FROM " + QuoteIdentifier(table) + " ORDER BY " + order;
  if (sqlite3_prepare_v2(db, select.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    throw StoreError("reading " + table + ": " + sqlite3_errmsg(db));
  std::unique_ptr<sqlite3_stmt, StatementFinalizer> rows(raw);

  // The names come from the file: each must be a column PostgreSQL has, and is quoted anyway.
  const int n = sqlite3_column_count(raw);
  std::string names, placeholders;
  for (int c = 0; c < n; ++c) {
    const std::string name = sqlite3_column_name(raw, c);
    if (!targetColumns.contains(name))
      throw StoreError("the SQLite table " + table + " has a column " + name +
                       " that PostgreSQL's has not; import with the same pursuit-server version");
    names += (c ? "," : "") + QuoteIdentifier(name);
    placeholders += (c ? ",$" : "$") + std::to_string(c + 1);
  }
  const std::string insert =
      "INSERT INTO " + QuoteIdentifier(table) + "(" + names + ") VALUES(" + placeholders + ")";
  const std::string statementName = "import_insert_" + table;
  const PgStatement statement{statementName.c_str(), insert.c_str()};

  std::int64_t copied = 0;
  std::vector<PgParam> values(static_cast<std::size_t>(n));
  for (int rc; (rc = sqlite3_step(raw)) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW)
      throw StoreError("reading " + table + ": " + sqlite3_errmsg(db));
    for (int c = 0; c < n; ++c)
      values[static_cast<std::size_t>(c)] = ColumnText(raw, c);
    pg.Run(statement, values);
    ++copied;
  }
  return copied;
}

}  // namespace

ImportCounts ImportSqliteIntoPg(const std::filesystem::path& sqliteFile, PgStore& target) {
  if (!std::filesystem::exists(sqliteFile))
    throw StoreError("no SQLite database at " + sqliteFile.string());
  // Opening it as the server does brings an older file's schema up to date.
  { SqliteStore upToDate(sqliteFile); }

  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(sqliteFile.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string why = raw ? sqlite3_errmsg(raw) : "out of memory";
    sqlite3_close(raw);
    throw StoreError("opening " + sqliteFile.string() + ": " + why);
  }
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  // One read transaction: a server still writing to the file cannot tear the copy.
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);

  ImportCounts counts;
  try {
    InTransaction(target.pool(), PgIsolation::Serializable, [&](PgConnection& pg) {
      counts.clear();
      for (const Table& table : kTables) {
        if (pg.Exec(std::string("SELECT EXISTS (SELECT 1 FROM ") + table.name + ")").Bool(0, 0))
          throw StoreError(std::string("the PostgreSQL database already has ") + table.name +
                           "; import into an empty one");
      }
      for (const Table& table : kTables)
        counts[table.name] = CopyTable(raw, pg, table.name, table.order);
      pg.Run(kResetJoinOrder);
    });
  } catch (const PgError& e) {
    throw StoreError(e.what());
  }
  return counts;
}

}  // namespace pursuit
