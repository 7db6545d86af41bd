#include "store/sqlite_schema.h"

#include <iterator>
#include <string>

#include "log/server_log.h"
#include "store/sqlite_backup.h"

namespace pursuit {
namespace {

// Each version's statements, applied in order to bring a file up to kSqliteSchemaVersion.
const char* const kMigrations[] = {
    R"sql(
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
)sql",
    // Games and players clustered by what every request looks them up by (a game's row by its
    // id, its players in join order by the game), so that a lookup is one descent of one tree;
    // the other lists with indexes in the order they are read in, so that no read sorts.
    R"sql(
CREATE TABLE games_v2(
  id TEXT NOT NULL, code TEXT NOT NULL, status INTEGER NOT NULL,
  created_by TEXT NOT NULL, created_by_name TEXT NOT NULL, created_at INTEGER NOT NULL,
  started_at INTEGER, ended_at INTEGER, parameters TEXT NOT NULL,
  reveal_time REAL NOT NULL, max_game_time REAL NOT NULL, radius INTEGER NOT NULL,
  max_players INTEGER NOT NULL, head_start INTEGER NOT NULL,
  center_lat REAL NOT NULL, center_long REAL NOT NULL, center_x REAL NOT NULL,
  center_y REAL NOT NULL, winner_team TEXT NOT NULL, winner_player TEXT NOT NULL,
  following_game_id TEXT NOT NULL,
  PRIMARY KEY(id)) WITHOUT ROWID;
INSERT INTO games_v2 SELECT * FROM games;
DROP TABLE games;
ALTER TABLE games_v2 RENAME TO games;
CREATE UNIQUE INDEX games_unfinished_code ON games(code) WHERE status < 2;
CREATE INDEX games_by_creator ON games(created_by, created_at);
CREATE INDEX games_by_centre ON games(status, center_x, center_y);
CREATE INDEX games_by_end ON games(ended_at);
CREATE TABLE players_v2(
  game_id TEXT NOT NULL, player_id TEXT NOT NULL, player_name TEXT NOT NULL,
  color_index INTEGER NOT NULL, join_order INTEGER NOT NULL, is_outlaw INTEGER NOT NULL,
  joined_at INTEGER NOT NULL, reported_at INTEGER, x REAL NOT NULL, y REAL NOT NULL,
  latitude REAL NOT NULL, longitude REAL NOT NULL, speed REAL NOT NULL,
  direction REAL NOT NULL, speed_dir_calc_time INTEGER, speed_dir_x REAL NOT NULL,
  speed_dir_y REAL NOT NULL, out_of_bounds_since INTEGER, dead_at INTEGER,
  trace_length REAL NOT NULL,
  PRIMARY KEY(game_id, join_order), UNIQUE(game_id, player_id)) WITHOUT ROWID;
INSERT INTO players_v2 SELECT * FROM players;
DROP TABLE players;
ALTER TABLE players_v2 RENAME TO players;
CREATE INDEX players_by_join ON players(player_id, join_order);
DROP INDEX items_by_game;
CREATE INDEX items_by_game ON items(game_id, due_at, item_id);
DROP INDEX pings_by_game;
CREATE INDEX pings_by_game ON pings(game_id, created, ping_id);
DROP INDEX trace_points_by_player;
CREATE INDEX trace_points_by_player ON trace_points(game_id, player_id, time);
)sql",
    // The path index by game and time instead of by player: every report adds a point, and
    // indexed by player each of them changed a leaf of its own, all of which a restart of the log
    // had to flush; the eight players of a game now add to the same leaf.
    R"sql(
DROP INDEX trace_points_by_player;
CREATE INDEX trace_points_by_game ON trace_points(game_id, time, player_id);
)sql",
    // Paths packed into the players' rows and chunks (see packed_path.h); the points are moved
    // over by PackStoredPaths, which then drops trace_points.
    R"sql(
ALTER TABLE players ADD COLUMN path_tail BLOB NOT NULL DEFAULT x'';
ALTER TABLE players ADD COLUMN path_chunk INTEGER;
CREATE TABLE path_chunks(chunk_id INTEGER PRIMARY KEY, previous INTEGER, points BLOB NOT NULL);
)sql",
};
constexpr int kPathsPackedVersion = 4;
static_assert(std::size(kMigrations) == kSqliteSchemaVersion);

// Moves the points of a file written before paths were packed into the players' rows and
// chunks. A point of no player of its game (none of which any answer showed) is left out.
void PackStoredPaths(SqliteTransaction& t) {
  SqliteConnection& c = t.Connection();
  auto& points = c.Prepare(
      "SELECT t.game_id,t.player_id,t.x,t.y,t.latitude,t.longitude,t.time FROM trace_points t"
      " JOIN players p ON p.game_id=t.game_id AND p.player_id=t.player_id"
      " ORDER BY t.game_id,t.player_id,t.time,t.rowid");
  while (points.Step()) {
    t.AppendTracePoint(
        points.Text(0), points.Text(1),
        {points.Real(2), points.Real(3), points.Real(4), points.Real(5), points.Time(6)});
  }
  c.ResetUsed();
  c.Exec("DROP TABLE trace_points");
}

}  // namespace

void MigrateSqliteSchema(SqliteTransaction& t) {
  SqliteConnection& c = t.Connection();
  auto& version = c.Prepare("PRAGMA user_version");
  version.Step();
  const int current = version.Int32(0);
  c.ResetUsed();
  if (current > kSqliteSchemaVersion)
    throw StoreError("the database has schema version " + std::to_string(current) +
                     ", newer than this server's " + std::to_string(kSqliteSchemaVersion) +
                     "; run a newer server");
  // A new file (version 0) has nothing to lose; an older one is copied before it changes.
  if (current > 0 && current < kSqliteSchemaVersion) {
    const auto copy =
        BackUpBeforeMigration(c.Handle(), sqlite3_db_filename(c.Handle(), "main"), current);
    Log().Info("database backed up",
               "schema version " + std::to_string(current) + " copied to " + copy.string() +
                   " before its migration to " + std::to_string(kSqliteSchemaVersion),
               {{"from", current}, {"to", kSqliteSchemaVersion}, {"copy", copy.string()}});
  }
  for (int v = current; v < kSqliteSchemaVersion; ++v) {
    c.Exec("BEGIN IMMEDIATE");
    try {
      c.Exec(kMigrations[v]);
      if (v + 1 == kPathsPackedVersion)
        PackStoredPaths(t);
      c.Exec("PRAGMA user_version=" + std::to_string(v + 1));
      c.Exec("COMMIT");
    } catch (...) {
      c.Exec("ROLLBACK");
      throw;
    }
  }
}

}  // namespace pursuit
