// Each table's columns in their one order, each with the record member it holds and whether the
// table's UPDATE writes it again: what both stores' statements, their row readers and binders,
// the writer's kept rows and the import are all written from.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "store/store_records.h"

namespace pursuit {

// kFixed: written once, by the INSERT. kUpdated: written again by each UPDATE of the row
// (StoreTransaction::UpdateGame and the like), which sets these in this order.
enum class ColumnUse { kFixed, kUpdated };

// Each table's Visit calls visit(name, use, member...) for every column in order, with the
// column's member of each row given: none for the names alone, one to read or bind a row, two
// to copy members from the second row to the first.
struct GameColumns {
  static constexpr const char* kTable = "games";
  template <typename V, typename... Rows>
  static void Visit(V&& visit, Rows&... g) {
    using enum ColumnUse;
    visit("id", kFixed, g.id...);
    visit("code", kFixed, g.code...);
    visit("status", kUpdated, g.status...);
    visit("created_by", kFixed, g.createdBy...);
    visit("created_by_name", kFixed, g.createdByName...);
    visit("created_at", kFixed, g.createdAt...);
    visit("started_at", kUpdated, g.startedAt...);
    visit("ended_at", kUpdated, g.endedAt...);
    visit("parameters", kFixed, g.parameters...);
    visit("reveal_time", kFixed, g.settings.revealTime...);
    visit("max_game_time", kFixed, g.settings.maxGameTime...);
    visit("radius", kFixed, g.settings.radius...);
    visit("max_players", kFixed, g.settings.maxPlayers...);
    visit("head_start", kFixed, g.settings.headStart...);
    visit("center_lat", kFixed, g.settings.centerLat...);
    visit("center_long", kFixed, g.settings.centerLong...);
    visit("center_x", kFixed, g.settings.centerX...);
    visit("center_y", kFixed, g.settings.centerY...);
    visit("winner_team", kUpdated, g.winnerTeam...);
    visit("winner_player", kUpdated, g.winnerPlayer...);
    visit("following_game_id", kUpdated, g.followingGameId...);
  }
};

// Without the columns of SQLite's packed paths (path_tail, path_chunk; see packed_path.h).
struct PlayerColumns {
  static constexpr const char* kTable = "players";
  template <typename V, typename... Rows>
  static void Visit(V&& visit, Rows&... p) {
    using enum ColumnUse;
    visit("game_id", kFixed, p.gameId...);
    visit("player_id", kFixed, p.playerId...);
    visit("player_name", kFixed, p.playerName...);
    visit("color_index", kUpdated, p.colorIndex...);
    visit("join_order", kFixed, p.joinOrder...);
    visit("is_outlaw", kUpdated, p.isOutlaw...);
    visit("joined_at", kUpdated, p.joinedAt...);
    visit("reported_at", kUpdated, p.reportedAt...);
    visit("x", kUpdated, p.x...);
    visit("y", kUpdated, p.y...);
    visit("latitude", kUpdated, p.latitude...);
    visit("longitude", kUpdated, p.longitude...);
    visit("speed", kUpdated, p.speed...);
    visit("direction", kUpdated, p.direction...);
    visit("speed_dir_calc_time", kUpdated, p.speedDirCalcTime...);
    visit("speed_dir_x", kUpdated, p.speedDirX...);
    visit("speed_dir_y", kUpdated, p.speedDirY...);
    visit("out_of_bounds_since", kUpdated, p.outOfBoundsSince...);
    visit("dead_at", kUpdated, p.deadAt...);
    visit("trace_length", kUpdated, p.traceLength...);
  }
};

struct ItemColumns {
  static constexpr const char* kTable = "items";
  template <typename V, typename... Rows>
  static void Visit(V&& visit, Rows&... i) {
    using enum ColumnUse;
    visit("item_id", kFixed, i.itemId...);
    visit("game_id", kFixed, i.gameId...);
    visit("owner_id", kFixed, i.ownerId...);
    visit("item_type", kFixed, i.itemType...);
    visit("due_at", kFixed, i.dueAt...);
    visit("activated_at", kUpdated, i.activatedAt...);
    visit("latitude", kUpdated, i.latitude...);
    visit("longitude", kUpdated, i.longitude...);
    visit("x", kUpdated, i.x...);
    visit("y", kUpdated, i.y...);
  }
};

struct PingColumns {
  static constexpr const char* kTable = "pings";
  template <typename V, typename... Rows>
  static void Visit(V&& visit, Rows&... p) {
    using enum ColumnUse;
    visit("ping_id", kFixed, p.pingId...);
    visit("game_id", kFixed, p.gameId...);
    visit("player_id", kFixed, p.playerId...);
    visit("ping_type", kFixed, p.pingType...);
    visit("x", kFixed, p.x...);
    visit("y", kFixed, p.y...);
    visit("created", kFixed, p.created...);
  }
};

// The counters after the key, player_id; each write adds to them.
struct StatsColumns {
  static constexpr const char* kTable = "stats";
  template <typename V, typename... Rows>
  static void Visit(V&& visit, Rows&... s) {
    using enum ColumnUse;
    visit("played_bounty_hunter", kUpdated, s.playedBountyHunter...);
    visit("played_outlaw", kUpdated, s.playedOutlaw...);
    visit("won_bounty_hunter", kUpdated, s.wonBountyHunter...);
    visit("won_outlaw", kUpdated, s.wonOutlaw...);
    visit("meters_traveled", kUpdated, s.metersTraveled...);
  }
};

// A path's points as rows of their own (PostgreSQL's trace_points), after game_id and player_id.
struct TracePointColumns {
  static constexpr const char* kTable = "trace_points";
  template <typename V, typename... Rows>
  static void Visit(V&& visit, Rows&... t) {
    using enum ColumnUse;
    visit("x", kFixed, t.x...);
    visit("y", kFixed, t.y...);
    visit("latitude", kFixed, t.latitude...);
    visit("longitude", kFixed, t.longitude...);
    visit("time", kFixed, t.time...);
  }
};

// SQLite's packed paths (see packed_path.h): the columns of players that hold them, beside
// PlayerColumns, and the read of one chunk by its id.
inline constexpr std::string_view kPackedPathColumns[] = {"path_tail", "path_chunk"};
inline constexpr const char* kReadPathChunkSql =
    "SELECT points,previous FROM path_chunks WHERE chunk_id=?";

// How a statement names its parameters: SQLite's `?` or PostgreSQL's `$1`, `$2`, ...
enum class Placeholders { kQuestionMarks, kNumbered };

namespace table_sql {

// Adds `item` to the list, after a comma unless it is the first.
inline void Append(std::string& list, std::string_view item) {
  if (!list.empty())
    list += ',';
  list += item;
}

inline std::string Placeholder(Placeholders style, std::size_t number) {
  return style == Placeholders::kQuestionMarks ? "?" : "$" + std::to_string(number);
}

}  // namespace table_sql

// "a,b,c": the table's columns after `before`.
template <typename Table>
std::string ColumnNames(std::initializer_list<std::string_view> before = {}) {
  std::string names;
  for (std::string_view name : before)
    table_sql::Append(names, name);
  Table::Visit([&](const char* name, ColumnUse) { table_sql::Append(names, name); });
  return names;
}

// "SELECT <every column> FROM <table>".
template <typename Table>
std::string SelectColumnsSql() {
  return "SELECT " + ColumnNames<Table>() + " FROM " + Table::kTable;
}

// "INSERT INTO <table>(<before>,<every column>) VALUES(<a parameter for each>)".
template <typename Table>
std::string InsertSql(Placeholders style, std::initializer_list<std::string_view> before = {}) {
  std::string values;
  std::size_t count = before.size();
  for (std::size_t n = 1; n <= count; ++n)
    table_sql::Append(values, table_sql::Placeholder(style, n));
  Table::Visit([&](const char*, ColumnUse) {
    ++count;
    table_sql::Append(values, table_sql::Placeholder(style, count));
  });
  return std::string("INSERT INTO ") + Table::kTable + "(" + ColumnNames<Table>(before) +
         ") VALUES(" + values + ")";
}

// "UPDATE <table> SET <each column the UPDATE writes>=... WHERE <key>=... AND ...": the
// parameters are those columns in order, then the keys.
template <typename Table>
std::string UpdateSql(Placeholders style, std::initializer_list<std::string_view> keys) {
  std::string set;
  std::size_t count = 0;
  Table::Visit([&](const char* name, ColumnUse use) {
    if (use != ColumnUse::kUpdated)
      return;
    ++count;
    table_sql::Append(set, std::string(name) + "=" + table_sql::Placeholder(style, count));
  });
  std::string sql = std::string("UPDATE ") + Table::kTable + " SET " + set;
  const char* joint = " WHERE ";
  for (std::string_view key : keys) {
    ++count;
    sql.append(joint).append(key).append("=").append(table_sql::Placeholder(style, count));
    joint = " AND ";
  }
  return sql;
}

// The upsert of a client's statistics: a new client id's counters inserted, an existing one's
// added to. The parameters: player_id, then the counters.
inline std::string AddStatsSql(Placeholders style) {
  std::string sql =
      InsertSql<StatsColumns>(style, {"player_id"}) + " ON CONFLICT(player_id) DO UPDATE SET ";
  bool first = true;
  StatsColumns::Visit([&](const char* name, ColumnUse) {
    sql.append(first ? "" : ",").append(name).append("=stats.").append(name);
    sql.append("+excluded.").append(name);
    first = false;
  });
  return sql;
}

// The row `read` gives column by column: read(member) sets each member from the next column.
template <typename Table, typename Row, typename Read>
Row ReadColumns(Read&& read) {
  Row row;
  Table::Visit([&](const char*, ColumnUse, auto& member) { read(member); }, row);
  return row;
}

// Hands each of the row's columns, or only those the UPDATE writes, to `bind` in order.
template <typename Table, typename Row, typename Bind>
void BindColumns(const Row& row, Bind&& bind, bool updatedOnly = false) {
  Table::Visit(
      [&](const char*, ColumnUse use, const auto& member) {
        if (!updatedOnly || use == ColumnUse::kUpdated)
          bind(member);
      },
      row);
}

// Copies the columns that the UPDATE writes from `from` to `to`, each through `as(value)`.
template <typename Table, typename Row, typename As>
void CopyUpdatedColumns(Row& to, const Row& from, As&& as) {
  Table::Visit(
      [&](const char*, ColumnUse use, auto& kept, const auto& written) {
        if (use == ColumnUse::kUpdated)
          kept = as(written);
      },
      to, from);
}

}  // namespace pursuit
