/*
 * Copies a SQLite store into an empty PostgreSQL one. ImportSqliteIntoPg brings the file's schema
 * up to date, opens it read only and fills the tables inside one PostgreSQL transaction, so a
 * failed copy takes its rows back with it. CopyTable moves a table row by row with the columns it
 * finds in the file; CopyPaths instead unpacks each player's stored path into one row a point. The
 * transaction may run again from the start after a lost race, so the counts it keeps outside the
 * database are cleared first.
 */
#include "store/pg_import.h"

#include <sqlite3.h>

#include <charconv>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/packed_path.h"
#include "store/sqlite_store.h"
#include "store/table_columns.h"

namespace pursuit {
namespace {

// Parents before children; the order the SQLite store wrote them in within each table.
// Each table in the order its rows were made: games and players have no rowid, being kept in
// the order of their keys. The paths, packed in SQLite (see packed_path.h), are unpacked into
// PostgreSQL's rows of points; the columns that hold them in SQLite are not copied as such.
struct Table {
  const char* name;
  const char* order;  // null: the points of the paths
  // CopyTable leaves these out before it compares columns; it would otherwise refuse them as
  // columns PostgreSQL has not.
  std::set<std::string> packedPathColumns = {};
};
const Table kTables[] = {
    {"games", "created_at, id"},
    {"players", "join_order", {std::begin(kPackedPathColumns), std::end(kPackedPathColumns)}},
    {"trace_points", nullptr},
    {"items", "rowid"},
    {"pings", "rowid"},
    {"stats", "rowid"}};

const PgStatement kColumnsOf{"import_columns_of",
                             "SELECT column_name FROM information_schema.columns"
                             " WHERE table_schema = current_schema() AND table_name = $1"};
// With false as the last argument the next nextval returns the value itself: after players up to
// join order 41 that is 42. Without players COALESCE gives 0 and the value is 1, the least the
// sequence accepts.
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

// Doubles each quote inside the name so that it cannot end the identifier: a"b becomes "a""b".
// Both databases read this form.
std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A double in its shortest exact form (SQLite's own text form keeps only 15 digits).
std::string ExactText(double value) {
  // The longest double in this form takes 24 characters, as -2.2250738585072014e-308 does, so 32
  // are enough and ec is not looked at.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}
std::string ExactText(UtcInstant time) {
  return std::to_string(time.time_since_epoch().count());
}

// A value as PostgreSQL reads it back exactly.
PgParam ColumnText(sqlite3_stmt* s, int column) {
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
      return std::nullopt;
    case SQLITE_FLOAT:
      return ExactText(sqlite3_column_double(s, column));
    default: {
      // The text is asked for before its length: sqlite3_column_text may convert the value, and
      // sqlite3_column_bytes then counts the converted form. An integer 1 becomes "1", which
      // PostgreSQL also reads as true for a boolean column.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
    }
  }
}

std::unique_ptr<sqlite3_stmt, StatementFinalizer> Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    throw StoreError("reading the SQLite file: " + std::string(sqlite3_errmsg(db)));
  return std::unique_ptr<sqlite3_stmt, StatementFinalizer>(raw);
}

// SQLite gives a null pointer for an empty blob as well as for NULL; both become an empty string
// here.
std::string Blob(sqlite3_stmt* s, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, column));
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
               : std::string();
}

std::optional<std::int64_t> OptionalInt(sqlite3_stmt* s, int column) {
  // sqlite3_column_int64 reads NULL as 0, which could not be told from a stored 0.
  if (sqlite3_column_type(s, column) == SQLITE_NULL)
    return std::nullopt;
  return sqlite3_column_int64(s, column);
}

std::int64_t CopyPaths(sqlite3* db, PgConnection& pg) {
  const std::string insertSql =
      InsertSql<TracePointColumns>(Placeholders::kNumbered, {"game_id", "player_id"});
  // PgStatement keeps bare pointers, so insertSql has to outlive every Run below.
  const PgStatement insert{"import_insert_trace_point", insertSql.c_str()};
  auto players =
      Prepare(db, "SELECT game_id,player_id,path_tail,path_chunk FROM players ORDER BY join_order");
  auto chunk = Prepare(db, kReadPathChunkSql);
  std::int64_t copied = 0;
  for (int rc; (rc = sqlite3_step(players.get())) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW)
      throw StoreError("reading players: " + std::string(sqlite3_errmsg(db)));
    const PgParam gameId = ColumnText(players.get(), 0);
    const PgParam playerId = ColumnText(players.get(), 1);
    const auto path =
        AssemblePath(Blob(players.get(), 2), OptionalInt(players.get(), 3), [&](std::int64_t id) {
          // A statement that has been stepped takes no new binding until it is reset. The reset
          // also ends the previous chunk's row, so Blob must have copied its bytes by then.
          sqlite3_reset(chunk.get());
          sqlite3_bind_int64(chunk.get(), 1, id);
          if (sqlite3_step(chunk.get()) != SQLITE_ROW)
            throw StoreError("a stored path names a chunk that is not there");
          return PathChunk{Blob(chunk.get(), 0), OptionalInt(chunk.get(), 1)};
        });
    // Inserted in path order: ListTrace sorts by time and then by seq, so points of the same time
    // come back in the order they went in.
    for (const TracePoint& p : path) {
      std::vector<PgParam> values = {gameId, playerId};
      BindColumns<TracePointColumns>(
          p, [&](const auto& value) { values.push_back(ExactText(value)); });
      pg.Run(insert, values);
      ++copied;
    }
  }
  return copied;
}

std::int64_t CopyTable(sqlite3* db, PgConnection& pg, const Table& source) {
  const std::string table = source.name;
  std::set<std::string> targetColumns;
  PgResult columns = pg.Run(kColumnsOf, {table});
  for (int i = 0; i < columns.Rows(); ++i)
    targetColumns.insert(columns.Text(i, 0));

  auto rows = Prepare(db, "SELECT * FROM " + QuoteIdentifier(table) + " ORDER BY " + source.order);
  sqlite3_stmt* raw = rows.get();

  // The names come from the file: each must be a column PostgreSQL has, and is quoted anyway.
  std::vector<int> copiedColumns;
  std::string names, placeholders;
  // A prepared statement knows its columns before the first step, so the columns of an empty table
  // are checked too.
  for (int c = 0; c < sqlite3_column_count(raw); ++c) {
    const std::string name = sqlite3_column_name(raw, c);
    if (source.packedPathColumns.contains(name))
      continue;
    if (!targetColumns.contains(name))
      throw StoreError("the SQLite table " + table + " has a column " + name +
                       " that PostgreSQL's has not; import with the same pursuit-server version");
    const bool first = copiedColumns.empty();
    copiedColumns.push_back(c);
    names += (first ? "" : ",") + QuoteIdentifier(name);
    // Numbered by the columns copied, not by c: when the second of three columns is packed,
    // copiedColumns is {0, 2} and the placeholders are $1,$2.
    placeholders += (first ? "$" : ",$") + std::to_string(copiedColumns.size());
  }
  const std::string insert =
      "INSERT INTO " + QuoteIdentifier(table) + "(" + names + ") VALUES(" + placeholders + ")";
  const std::string statementName = "import_insert_" + table;
  const PgStatement statement{statementName.c_str(), insert.c_str()};

  std::int64_t copied = 0;
  std::vector<PgParam> values(copiedColumns.size());
  for (int rc; (rc = sqlite3_step(raw)) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW)
      throw StoreError("reading " + table + ": " + sqlite3_errmsg(db));
    for (std::size_t i = 0; i < copiedColumns.size(); ++i)
      values[i] = ColumnText(raw, copiedColumns[i]);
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
    // The message belongs to the handle, so it is copied before the close. A failed open usually
    // still leaves a handle to close; it is null when there was no memory for one.
    std::string why = raw ? sqlite3_errmsg(raw) : "out of memory";
    sqlite3_close(raw);
    throw StoreError("opening " + sqliteFile.string() + ": " + why);
  }
  // Must outlive the statements made in CopyTable and CopyPaths: sqlite3_close does not close a
  // database that still has unfinalized ones.
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  // One read transaction: a server still writing to the file cannot tear the copy.
  sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);

  ImportCounts counts;
  try {
    InTransaction(target.pool(), PgIsolation::Serializable, [&](PgConnection& pg) {
      counts.clear();
      // Every table is looked at before the first one is filled, since the copied rows would
      // themselves fail this check.
      for (const Table& table : kTables) {
        if (pg.Exec(std::string("SELECT EXISTS (SELECT 1 FROM ") + table.name + ")").Bool(0, 0))
          throw StoreError(std::string("the PostgreSQL database already has ") + table.name +
                           "; import into an empty one");
      }
      for (const Table& table : kTables)
        counts[table.name] = table.order ? CopyTable(raw, pg, table) : CopyPaths(raw, pg);
      // Comes after the players are copied, because it starts from the highest join_order among
      // them.
      pg.Run(kResetJoinOrder);
    });
  } catch (const PgError& e) {
    throw StoreError(e.what());
  }
  return counts;
}

}  // namespace pursuit
