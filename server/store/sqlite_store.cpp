#include "store/sqlite_store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "log/server_log.h"
#include "log/server_metrics.h"
#include "store/packed_path.h"
#include "store/published_games.h"
#include "store/sqlite_backup.h"
#include "store/written_rows.h"

namespace pursuit {
namespace {

std::int64_t Micros(UtcInstant t) {
  return t.time_since_epoch().count();
}
UtcInstant Instant(std::int64_t micros) {
  return UtcInstant(std::chrono::microseconds(micros));
}

// Each version's statements, applied in order to bring a file up to kSchemaVersion.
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
static_assert(std::size(kMigrations) == SqliteStore::kSchemaVersion);

// A write the disk had no room for: the log is started again early, which frees its space for
// the next writes, and the store counts as unable to write until one commits.
class OutOfSpace : public StoreError {
 public:
  using StoreError::StoreError;
};

// The failure of the last call on `db`, saying `what`, as the exception the store throws for it.
[[noreturn]] void ThrowSqliteError(sqlite3* db, const std::string& what) {
  if (sqlite3_errcode(db) == SQLITE_FULL)
    throw OutOfSpace(what);
  throw StoreError(what);
}

bool IsOutOfSpace(const std::exception_ptr& error) {
  if (!error)
    return false;
  try {
    std::rethrow_exception(error);
  } catch (const OutOfSpace&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::exception_ptr LogLostError() {
  return std::make_exception_ptr(
      StoreError("flushing the database log to the disk failed; no write is taken until the "
                 "server is restarted and recovers from the log"));
}

}  // namespace

// One prepared statement, reset when the next use begins.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt_, nullptr) != SQLITE_OK)
      throw StoreError(std::string("preparing a statement: ") + sqlite3_errmsg(db));
  }
  ~SqliteStatement() { sqlite3_finalize(stmt_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  SqliteStatement& Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    next_ = 1;
    return *this;
  }
  SqliteStatement& Bind(std::string_view text) {
    Check(sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  SqliteStatement& Bind(double value) {
    Check(sqlite3_bind_double(stmt_, next_++, value));
    return *this;
  }
  SqliteStatement& Bind(std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, next_++, value));
    return *this;
  }
  SqliteStatement& Bind(std::int32_t value) { return Bind(static_cast<std::int64_t>(value)); }
  SqliteStatement& Bind(bool value) { return Bind(static_cast<std::int64_t>(value ? 1 : 0)); }
  SqliteStatement& Bind(UtcInstant value) { return Bind(Micros(value)); }
  SqliteStatement& Bind(const std::optional<UtcInstant>& value) {
    if (value)
      return Bind(*value);
    return BindNull();
  }
  SqliteStatement& Bind(const std::optional<std::int64_t>& value) {
    if (value)
      return Bind(*value);
    return BindNull();
  }
  SqliteStatement& BindBlob(std::string_view bytes) {
    // A zero length with a null pointer would bind NULL, not an empty blob.
    static const char kNone = 0;
    Check(sqlite3_bind_blob(stmt_, next_++, bytes.empty() ? &kNone : bytes.data(),
                            static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
  }

  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
      return true;
    if (rc == SQLITE_DONE)
      return false;
    ThrowSqliteError(db_, std::string("running a statement: ") + sqlite3_errmsg(db_));
  }
  void Run() {
    while (Step()) {
    }
  }

  std::string Text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }
  double Real(int column) const { return sqlite3_column_double(stmt_, column); }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::int32_t Int32(int column) const { return static_cast<std::int32_t>(Int(column)); }
  UtcInstant Time(int column) const { return Instant(Int(column)); }
  std::optional<UtcInstant> OptionalTime(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
      return std::nullopt;
    return Time(column);
  }
  std::optional<std::int64_t> OptionalInt(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
      return std::nullopt;
    return Int(column);
  }
  std::string Blob(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }

 private:
  SqliteStatement& BindNull() {
    Check(sqlite3_bind_null(stmt_, next_++));
    return *this;
  }

  void Check(int rc) const {
    if (rc != SQLITE_OK)
      throw StoreError(std::string("binding a value: ") + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};

class SqliteConnection final : public StoreTransaction {
 public:
  SqliteConnection(const std::filesystem::path& file, const std::string& synchronous) {
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("opening " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=" + synchronous);
    Exec("PRAGMA foreign_keys=ON");
  }
  ~SqliteConnection() override {
    statements_.clear();
    sqlite3_close(db_);
  }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : "unknown error";
      sqlite3_free(error);
      ThrowSqliteError(db_, why);
    }
  }

  SqliteStatement& Prepare(std::string_view sql) {
    SqliteStatement& statement = Prepared(sql);
    used_.push_back(&statement);
    return statement.Reset();
  }

  // BEGIN, COMMIT, SAVEPOINT and the like, prepared once like every other statement: parsing
  // them anew for each transaction cost more than most of the queries inside it.
  void Control(std::string_view sql) {
    // Rows kept from inside a transaction rolled back, even in part, may no longer be the file's.
    if (written_ && sql.starts_with("ROLLBACK"))
      written_->ForgetAll();
    Prepared(sql).Reset().Run();
  }

  // For the one connection that writes: keeps the rows of the games it reads and writes.
  void KeepWrittenRows() { written_.emplace(); }
  // After a commit: hands the state of each game changed since the last call to the readers,
  // and the states they replace to `replaced`.
  void PublishChanged(PublishedGames& to, std::vector<std::shared_ptr<const GameState>>& replaced) {
    for (const std::string& id : written_->TakeChanged()) {
      if (auto state = written_->State(id)) {
        if (auto old = to.Publish(std::move(*state)))
          replaced.push_back(std::move(old));
      } else {
        to.Withdraw(id);
      }
    }
  }

  // Copies what the log holds into the database file as far as no reader still needs it,
  // waiting for no one, and says how many of the log's frames are now copied; 0 when busy or
  // failed, to be simply tried again next time.
  int Checkpoint() {
    int copiedFrames = 0;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  &copiedFrames) != SQLITE_OK)
      return 0;
    return copiedFrames;
  }

  int PageSize() {
    auto& s = Prepare("PRAGMA page_size");
    s.Step();
    const int size = s.Int32(0);
    ResetUsed();
    return size;
  }

  // Frames in the log after the last commit, as SQLite reports them.
  int LogFrames() const { return logFrames_; }
  void CountLogFrames() {
    sqlite3_wal_hook(
        db_,
        [](void* self, sqlite3*, const char*, int frames) {
          static_cast<SqliteConnection*>(self)->logFrames_ = frames;
          return SQLITE_OK;
        },
        this);
  }

  // Copies the rest of the log into the file and has the next write start the log again from
  // its beginning. Waits up to `patience` for readers of older states to finish; false when one
  // still has not (or the checkpointer is copying): the log goes on growing, to be tried again.
  bool RestartLog(std::chrono::milliseconds patience) {
    sqlite3_busy_timeout(db_, static_cast<int>(patience.count()));
    const bool restarted = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_RESTART,
                                                     nullptr, nullptr) == SQLITE_OK;
    if (restarted)
      logFrames_ = 0;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    return restarted;
  }

  // A statement left on a row would keep a reader's snapshot open past its transaction.
  void ResetUsed() {
    for (auto* statement : used_)
      statement->Reset();
    used_.clear();
  }

  // Runs `work` between `begin` and COMMIT, or ROLLBACK when it throws.
  void Transact(std::string_view begin, const Store::Work& work) {
    Control(begin);
    try {
      work(*this);
      ResetUsed();
      Control("COMMIT");
    } catch (...) {
      ResetUsed();
      Control("ROLLBACK");
      throw;
    }
  }

  void Migrate() {
    auto& version = Prepare("PRAGMA user_version");
    version.Step();
    const int current = version.Int32(0);
    ResetUsed();
    if (current > SqliteStore::kSchemaVersion)
      throw StoreError("the database has schema version " + std::to_string(current) +
                       ", newer than this server's " + std::to_string(SqliteStore::kSchemaVersion) +
                       "; run a newer server");
    // A new file (version 0) has nothing to lose; an older one is copied before it changes.
    if (current > 0 && current < SqliteStore::kSchemaVersion) {
      const auto copy = BackUpBeforeMigration(db_, sqlite3_db_filename(db_, "main"), current);
      Log().Info("database backed up",
                 "schema version " + std::to_string(current) + " copied to " + copy.string() +
                     " before its migration to " + std::to_string(SqliteStore::kSchemaVersion),
                 {{"from", current}, {"to", SqliteStore::kSchemaVersion}, {"copy", copy.string()}});
    }
    for (int v = current; v < SqliteStore::kSchemaVersion; ++v) {
      Exec("BEGIN IMMEDIATE");
      try {
        Exec(kMigrations[v]);
        if (v + 1 == kPathsPackedVersion)
          PackStoredPaths();
        Exec("PRAGMA user_version=" + std::to_string(v + 1));
        Exec("COMMIT");
      } catch (...) {
        Exec("ROLLBACK");
        throw;
      }
    }
  }

  // StoreTransaction
  std::optional<GameRow> FindGame(std::string_view gameId) override {
    if (written_)
      if (const GameRow* kept = written_->Game(gameId))
        return *kept;
    static const std::string sql = std::string(kGameColumns) + " WHERE id=?";
    auto& s = Prepare(sql);
    s.Bind(gameId);
    auto game = OneGame(s);
    if (written_ && game)
      written_->KeepGame(*game);
    return game;
  }
  std::optional<GameRow> LockGame(std::string_view gameId) override {
    // The write transaction already holds the database's one write lock.
    return FindGame(gameId);
  }
  std::optional<GameRow> FindUnfinishedGameByCode(std::string_view code) override {
    static const std::string sql = std::string(kGameColumns) + " WHERE code=? AND status<2";
    auto& s = Prepare(sql);
    s.Bind(code);
    return OneGame(s);
  }
  void InsertGame(const GameRow& g) override {
    auto& s = Prepare(
        "INSERT INTO games(id,code,status,created_by,created_by_name,created_at,started_at,"
        "ended_at,parameters,reveal_time,max_game_time,radius,max_players,head_start,"
        "center_lat,center_long,center_x,center_y,winner_team,winner_player,following_game_id)"
        " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(g.id).Bind(g.code).Bind(static_cast<std::int32_t>(g.status)).Bind(g.createdBy);
    s.Bind(g.createdByName).Bind(g.createdAt).Bind(g.startedAt).Bind(g.endedAt);
    s.Bind(g.parameters).Bind(g.settings.revealTime);
    s.Bind(g.settings.maxGameTime).Bind(g.settings.radius).Bind(g.settings.maxPlayers);
    s.Bind(g.settings.headStart).Bind(g.settings.centerLat).Bind(g.settings.centerLong);
    s.Bind(g.settings.centerX).Bind(g.settings.centerY).Bind(g.winnerTeam).Bind(g.winnerPlayer);
    s.Bind(g.followingGameId).Run();
  }
  void UpdateGame(const GameRow& g) override {
    auto& s = Prepare(
        "UPDATE games SET status=?,started_at=?,ended_at=?,winner_team=?,winner_player=?,"
        "following_game_id=? WHERE id=?");
    s.Bind(static_cast<std::int32_t>(g.status)).Bind(g.startedAt).Bind(g.endedAt);
    s.Bind(g.winnerTeam).Bind(g.winnerPlayer).Bind(g.followingGameId).Bind(g.id).Run();
    if (written_)
      written_->UpdateGame(g);
  }
  int CountGamesCreatedSince(std::string_view createdBy, UtcInstant since) override {
    auto& s = Prepare("SELECT COUNT(*) FROM games WHERE created_by=? AND created_at>=?");
    s.Bind(createdBy).Bind(since).Step();
    return s.Int32(0);
  }
  GameCounts CountGames() override {
    auto& s = Prepare(kCountGamesSql);
    s.Step();
    return {s.Int(0), s.Int(1), s.Int(2)};
  }
  std::vector<GameRow> ListLobbyGamesIn(const PlaneBox& box, UtcInstant createdSince) override {
    static const std::string sql =
        std::string(kGameColumns) +
        " WHERE status=0 AND center_x BETWEEN ? AND ? AND center_y BETWEEN ? AND ?"
        " AND created_at>=? ORDER BY created_at, id";
    auto& s = Prepare(sql);
    s.Bind(box.minX).Bind(box.maxX).Bind(box.minY).Bind(box.maxY).Bind(createdSince);
    std::vector<GameRow> games;
    while (s.Step())
      games.push_back(ReadGame(s));
    return games;
  }

  std::vector<PlayArea> ListPlayAreas(UtcInstant lobbySince) override {
    auto& s = Prepare(
        "SELECT center_lat, center_long, radius FROM games"
        " WHERE status=1 OR (status=0 AND created_at>=?)");
    s.Bind(lobbySince);
    std::vector<PlayArea> areas;
    while (s.Step())
      areas.push_back({s.Real(0), s.Real(1), s.Real(2)});
    return areas;
  }

  std::vector<PlayerRow> ListPlayers(std::string_view gameId) override {
    if (written_)
      if (const auto* kept = written_->Players(gameId))
        return *kept;
    static const std::string sql =
        std::string(kPlayerColumns) + " WHERE game_id=? ORDER BY join_order";
    auto& s = Prepare(sql);
    s.Bind(gameId);
    std::vector<PlayerRow> players;
    while (s.Step())
      players.push_back(ReadPlayer(s));
    if (written_)
      written_->KeepPlayers(gameId, players);
    return players;
  }
  std::optional<PlayerRow> FindPlayer(std::string_view gameId, std::string_view playerId) override {
    if (written_)
      if (const auto* kept = written_->Players(gameId)) {
        for (const PlayerRow& p : *kept)
          if (p.playerId == playerId)
            return p;
        return std::nullopt;
      }
    static const std::string sql = std::string(kPlayerColumns) + " WHERE game_id=? AND player_id=?";
    auto& s = Prepare(sql);
    s.Bind(gameId).Bind(playerId);
    if (!s.Step())
      return std::nullopt;
    return ReadPlayer(s);
  }
  std::int64_t NextJoinOrder() override {
    auto& s = Prepare("SELECT COALESCE(MAX(join_order),0)+1 FROM players");
    s.Step();
    return s.Int(0);
  }
  void InsertPlayer(const PlayerRow& p) override {
    auto& s = Prepare(
        "INSERT INTO players(game_id,player_id,player_name,color_index,join_order,is_outlaw,"
        "joined_at,reported_at,x,y,latitude,longitude,speed,direction,speed_dir_calc_time,"
        "speed_dir_x,speed_dir_y,out_of_bounds_since,dead_at,trace_length)"
        " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(p.gameId).Bind(p.playerId).Bind(p.playerName).Bind(p.colorIndex).Bind(p.joinOrder);
    BindPlayerState(s.Bind(p.isOutlaw).Bind(p.joinedAt), p).Run();
    if (written_)
      written_->ForgetPlayers(p.gameId);
  }
  void UpdatePlayer(const PlayerRow& p) override {
    auto& s = Prepare(
        "UPDATE players SET color_index=?,is_outlaw=?,joined_at=?,reported_at=?,x=?,y=?,"
        "latitude=?,longitude=?,speed=?,direction=?,speed_dir_calc_time=?,speed_dir_x=?,"
        "speed_dir_y=?,out_of_bounds_since=?,dead_at=?,trace_length=?"
        " WHERE game_id=? AND join_order=? AND player_id=?");
    // The join order, which never changes, finds the row by the table's own key in one descent
    // instead of two through the index of player ids.
    s.Bind(p.colorIndex).Bind(p.isOutlaw).Bind(p.joinedAt);
    BindPlayerState(s, p).Bind(p.gameId).Bind(p.joinOrder).Bind(p.playerId).Run();
    if (written_)
      written_->UpdatePlayer(p);
  }
  void DeletePlayer(std::string_view gameId, std::string_view playerId) override {
    if (auto path = FindPath(gameId, playerId))
      DeleteChunks(path->newestChunk);
    Prepare("DELETE FROM players WHERE game_id=? AND player_id=?")
        .Bind(gameId)
        .Bind(playerId)
        .Run();
    if (written_)
      written_->ForgetPlayers(gameId);
  }
  std::optional<std::string> LatestJoinedGame(std::string_view playerId) override {
    auto& s =
        Prepare("SELECT game_id FROM players WHERE player_id=? ORDER BY join_order DESC LIMIT 1");
    s.Bind(playerId);
    if (!s.Step())
      return std::nullopt;
    return s.Text(0);
  }

  void AppendTracePoint(std::string_view gameId, std::string_view playerId,
                        const TracePoint& p) override {
    auto path = FindPath(gameId, playerId);
    if (!path)
      throw StoreError("a path point for a player not in the game");
    AppendPackedPoint(path->tail, p);
    if (path->tail.size() >= kPointsPerChunk * kPackedPointBytes) {
      Prepare("INSERT INTO path_chunks(previous,points) VALUES(?,?)")
          .Bind(path->newestChunk)
          .BindBlob(path->tail)
          .Run();
      path->newestChunk = sqlite3_last_insert_rowid(db_);
      path->tail.clear();
    }
    StorePath(gameId, *path);
  }
  std::vector<TracePoint> ListTrace(std::string_view gameId, std::string_view playerId) override {
    const auto path = FindPath(gameId, playerId);
    if (!path)
      return {};
    return AssemblePath(path->tail, path->newestChunk, [this](std::int64_t id) {
      auto& s = Prepare("SELECT points,previous FROM path_chunks WHERE chunk_id=?");
      s.Bind(id);
      if (!s.Step())
        throw StoreError("a stored path names a chunk that is not there");
      return PathChunk{s.Blob(0), s.OptionalInt(1)};
    });
  }
  std::int64_t DeleteGames(UtcInstant endedBefore, UtcInstant lobbiesCreatedBefore) override {
    auto& s = Prepare(
        "SELECT id FROM games WHERE (ended_at IS NOT NULL AND ended_at<?)"
        " OR (started_at IS NULL AND created_at<?)");
    s.Bind(endedBefore).Bind(lobbiesCreatedBefore);
    std::vector<std::string> games;
    while (s.Step())
      games.push_back(s.Text(0));
    for (const std::string& id : games) {
      auto& chunks = Prepare("SELECT path_chunk FROM players WHERE game_id=?");
      chunks.Bind(id);
      std::vector<std::optional<std::int64_t>> newest;
      while (chunks.Step())
        newest.push_back(chunks.OptionalInt(0));
      for (const auto& chunk : newest)
        DeleteChunks(chunk);
      for (const char* sql :
           {"DELETE FROM players WHERE game_id=?", "DELETE FROM items WHERE game_id=?",
            "DELETE FROM pings WHERE game_id=?", "DELETE FROM games WHERE id=?"})
        Prepare(sql).Bind(id).Run();
      if (written_)
        written_->ForgetGame(id);
    }
    return static_cast<std::int64_t>(games.size());
  }

  void InsertItem(const ItemRow& i) override {
    Prepare(
        "INSERT INTO items(item_id,game_id,owner_id,item_type,due_at,activated_at,latitude,"
        "longitude,x,y) VALUES(?,?,?,?,?,?,?,?,?,?)")
        .Bind(i.itemId)
        .Bind(i.gameId)
        .Bind(i.ownerId)
        .Bind(i.itemType)
        .Bind(i.dueAt)
        .Bind(i.activatedAt)
        .Bind(i.latitude)
        .Bind(i.longitude)
        .Bind(i.x)
        .Bind(i.y)
        .Run();
    if (written_)
      written_->ForgetItems(i.gameId);
  }
  std::vector<ItemRow> ListItems(std::string_view gameId) override {
    if (written_)
      if (const auto* kept = written_->Items(gameId))
        return *kept;
    static const std::string sql =
        std::string(kItemColumns) + " WHERE game_id=? ORDER BY due_at, item_id";
    auto& s = Prepare(sql);
    s.Bind(gameId);
    std::vector<ItemRow> items;
    while (s.Step())
      items.push_back(ReadItem(s));
    if (written_)
      written_->KeepItems(gameId, items);
    return items;
  }
  std::vector<ItemRow> ListActivatedItems(std::string_view gameId) override {
    if (written_) {
      std::vector<ItemRow> activated;
      for (ItemRow& item : ListItems(gameId))
        if (item.activatedAt)
          activated.push_back(std::move(item));
      return activated;
    }
    static const std::string sql = std::string(kItemColumns) +
                                   " WHERE game_id=? AND activated_at IS NOT NULL"
                                   " ORDER BY due_at, item_id";
    auto& s = Prepare(sql);
    s.Bind(gameId);
    std::vector<ItemRow> items;
    while (s.Step())
      items.push_back(ReadItem(s));
    return items;
  }
  std::optional<ItemRow> FindItem(std::string_view itemId) override {
    static const std::string sql = std::string(kItemColumns) + " WHERE item_id=?";
    auto& s = Prepare(sql);
    s.Bind(itemId);
    if (!s.Step())
      return std::nullopt;
    return ReadItem(s);
  }
  void UpdateItem(const ItemRow& i) override {
    Prepare(
        "UPDATE items SET activated_at=?,latitude=?,longitude=?,x=?,y=?"
        " WHERE item_id=? AND game_id=?")
        .Bind(i.activatedAt)
        .Bind(i.latitude)
        .Bind(i.longitude)
        .Bind(i.x)
        .Bind(i.y)
        .Bind(i.itemId)
        .Bind(i.gameId)
        .Run();
    if (written_)
      written_->UpdateItem(i);
  }

  void InsertPing(const PingRow& p) override {
    Prepare(
        "INSERT INTO pings(ping_id,game_id,player_id,ping_type,x,y,created)"
        " VALUES(?,?,?,?,?,?,?)")
        .Bind(p.pingId)
        .Bind(p.gameId)
        .Bind(p.playerId)
        .Bind(p.pingType)
        .Bind(p.x)
        .Bind(p.y)
        .Bind(p.created)
        .Run();
  }
  std::vector<PingRow> ListPingsSince(std::string_view gameId, UtcInstant since) override {
    auto& s = Prepare(
        "SELECT ping_id,game_id,player_id,ping_type,x,y,created FROM pings"
        " WHERE game_id=? AND created>=? ORDER BY created, ping_id");
    s.Bind(gameId).Bind(since);
    std::vector<PingRow> pings;
    while (s.Step())
      pings.push_back(
          {s.Text(0), s.Text(1), s.Text(2), s.Int32(3), s.Real(4), s.Real(5), s.Time(6)});
    return pings;
  }

  StatsRow GetStats(std::string_view playerId) override {
    auto& s = Prepare(
        "SELECT played_bounty_hunter,played_outlaw,won_bounty_hunter,won_outlaw,"
        "meters_traveled FROM stats WHERE player_id=?");
    s.Bind(playerId);
    if (!s.Step())
      return {};
    return {s.Int32(0), s.Int32(1), s.Int32(2), s.Int32(3), s.Real(4)};
  }
  void AddStats(std::string_view playerId, const StatsRow& d) override {
    Prepare(
        "INSERT INTO stats(player_id,played_bounty_hunter,played_outlaw,won_bounty_hunter,"
        "won_outlaw,meters_traveled) VALUES(?,?,?,?,?,?) ON CONFLICT(player_id) DO UPDATE SET"
        " played_bounty_hunter=played_bounty_hunter+excluded.played_bounty_hunter,"
        " played_outlaw=played_outlaw+excluded.played_outlaw,"
        " won_bounty_hunter=won_bounty_hunter+excluded.won_bounty_hunter,"
        " won_outlaw=won_outlaw+excluded.won_outlaw,"
        " meters_traveled=meters_traveled+excluded.meters_traveled")
        .Bind(playerId)
        .Bind(d.playedBountyHunter)
        .Bind(d.playedOutlaw)
        .Bind(d.wonBountyHunter)
        .Bind(d.wonOutlaw)
        .Bind(d.metersTraveled)
        .Run();
  }

 private:
  // A player's path as its row holds it.
  struct StoredPath {
    std::int64_t joinOrder = 0;
    std::string tail;
    std::optional<std::int64_t> newestChunk;
  };
  std::optional<StoredPath> FindPath(std::string_view gameId, std::string_view playerId) {
    auto& s = Prepare(
        "SELECT join_order,path_tail,path_chunk FROM players WHERE game_id=? AND player_id=?");
    s.Bind(gameId).Bind(playerId);
    if (!s.Step())
      return std::nullopt;
    return StoredPath{s.Int(0), s.Blob(1), s.OptionalInt(2)};
  }
  void StorePath(std::string_view gameId, const StoredPath& path) {
    Prepare("UPDATE players SET path_tail=?,path_chunk=? WHERE game_id=? AND join_order=?")
        .BindBlob(path.tail)
        .Bind(path.newestChunk)
        .Bind(gameId)
        .Bind(path.joinOrder)
        .Run();
  }
  // Deletes the chunk and every one before it; returns the bytes of points they held.
  std::int64_t DeleteChunks(std::optional<std::int64_t> newest) {
    std::int64_t bytes = 0;
    while (newest) {
      auto& s =
          Prepare("DELETE FROM path_chunks WHERE chunk_id=? RETURNING previous,length(points)");
      s.Bind(*newest);
      if (!s.Step())
        break;
      const auto previous = s.OptionalInt(0);
      bytes += s.Int(1);
      s.Run();
      newest = ChunkBefore(*newest, previous);
    }
    return bytes;
  }
  // Moves the points of a file written before paths were packed into the players' rows and
  // chunks. A point of no player of its game (none of which any answer showed) is left out.
  void PackStoredPaths() {
    auto& points = Prepare(
        "SELECT t.game_id,t.player_id,t.x,t.y,t.latitude,t.longitude,t.time FROM trace_points t"
        " JOIN players p ON p.game_id=t.game_id AND p.player_id=t.player_id"
        " ORDER BY t.game_id,t.player_id,t.time,t.rowid");
    while (points.Step()) {
      AppendTracePoint(
          points.Text(0), points.Text(1),
          {points.Real(2), points.Real(3), points.Real(4), points.Real(5), points.Time(6)});
    }
    ResetUsed();
    Exec("DROP TABLE trace_points");
  }

  static constexpr const char* kGameColumns =
      "SELECT id,code,status,created_by,created_by_name,created_at,started_at,ended_at,"
      "parameters,reveal_time,max_game_time,radius,max_players,head_start,center_lat,"
      "center_long,center_x,center_y,winner_team,winner_player,following_game_id FROM games";
  static constexpr const char* kPlayerColumns =
      "SELECT game_id,player_id,player_name,color_index,join_order,is_outlaw,joined_at,"
      "reported_at,x,y,latitude,longitude,speed,direction,speed_dir_calc_time,speed_dir_x,"
      "speed_dir_y,out_of_bounds_since,dead_at,trace_length FROM players";
  static constexpr const char* kItemColumns =
      "SELECT item_id,game_id,owner_id,item_type,due_at,activated_at,latitude,longitude,x,y"
      " FROM items";

  static SqliteStatement& BindPlayerState(SqliteStatement& s, const PlayerRow& p) {
    s.Bind(p.reportedAt).Bind(p.x).Bind(p.y).Bind(p.latitude).Bind(p.longitude).Bind(p.speed);
    s.Bind(p.direction).Bind(p.speedDirCalcTime).Bind(p.speedDirX).Bind(p.speedDirY);
    return s.Bind(p.outOfBoundsSince).Bind(p.deadAt).Bind(p.traceLength);
  }
  static std::optional<GameRow> OneGame(SqliteStatement& s) {
    if (!s.Step())
      return std::nullopt;
    return ReadGame(s);
  }
  static GameRow ReadGame(const SqliteStatement& s) {
    GameRow g;
    g.id = s.Text(0);
    g.code = s.Text(1);
    g.status = static_cast<GameStatus>(s.Int32(2));
    g.createdBy = s.Text(3);
    g.createdByName = s.Text(4);
    g.createdAt = s.Time(5);
    g.startedAt = s.OptionalTime(6);
    g.endedAt = s.OptionalTime(7);
    g.parameters = s.Text(8);
    g.settings = {s.Real(9),  s.Real(10), s.Int32(11), s.Int32(12), s.Int32(13),
                  s.Real(14), s.Real(15), s.Real(16),  s.Real(17)};
    g.winnerTeam = s.Text(18);
    g.winnerPlayer = s.Text(19);
    g.followingGameId = s.Text(20);
    return g;
  }
  static PlayerRow ReadPlayer(const SqliteStatement& s) {
    PlayerRow p;
    p.gameId = s.Text(0);
    p.playerId = s.Text(1);
    p.playerName = s.Text(2);
    p.colorIndex = s.Int32(3);
    p.joinOrder = s.Int(4);
    p.isOutlaw = s.Int(5) != 0;
    p.joinedAt = s.Time(6);
    p.reportedAt = s.OptionalTime(7);
    p.x = s.Real(8);
    p.y = s.Real(9);
    p.latitude = s.Real(10);
    p.longitude = s.Real(11);
    p.speed = s.Real(12);
    p.direction = s.Real(13);
    p.speedDirCalcTime = s.OptionalTime(14);
    p.speedDirX = s.Real(15);
    p.speedDirY = s.Real(16);
    p.outOfBoundsSince = s.OptionalTime(17);
    p.deadAt = s.OptionalTime(18);
    p.traceLength = s.Real(19);
    return p;
  }
  static ItemRow ReadItem(const SqliteStatement& s) {
    return {s.Text(0),         s.Text(1), s.Text(2), s.Int32(3), s.Time(4),
            s.OptionalTime(5), s.Real(6), s.Real(7), s.Real(8),  s.Real(9)};
  }

  SqliteStatement& Prepared(std::string_view sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end())
      it = statements_.emplace(sql, std::make_unique<SqliteStatement>(db_, sql)).first;
    return *it->second;
  }

  static constexpr int kBusyTimeoutMs = 5000;

  sqlite3* db_ = nullptr;
  int logFrames_ = 0;
  std::optional<WrittenRows> written_;
  std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements_;
  std::vector<SqliteStatement*> used_;
};

// The writer keeps the rows it wrote (WrittenRows), which holds only while no other process
// writes the file. flock on a file of its own: a second descriptor of the database itself would,
// once closed, drop SQLite's own locks on it.
void SqliteStore::LockAgainstAnotherServer() {
  const std::string name = file_.string() + ".lock";
  serverLock_.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (serverLock_.fd < 0)
    throw StoreError("opening " + name + ": " + std::strerror(errno));
  if (::flock(serverLock_.fd, LOCK_EX | LOCK_NB) != 0)
    throw StoreError(errno == EWOULDBLOCK ? file_.string() +
                                                " is in use by another server; servers that share "
                                                "one database need a PostgreSQL one"
                                          : "locking " + name + ": " + std::strerror(errno));
}

SqliteStore::OwnedFile::~OwnedFile() {
  if (fd >= 0)
    ::close(fd);
}

SqliteStore::SqliteStore(const std::filesystem::path& file, const std::string& synchronous,
                         std::int64_t logLimitBytes, FlushFile flushLog)
    : file_(file),
      folder_(file.parent_path().empty() ? "." : file.parent_path()),
      synchronous_(synchronous),
      logLimitBytes_(logLimitBytes),
      flushLog_(flushLog) {
  // SQLite counts every allocation under one process-wide mutex unless told otherwise, which
  // the threads reading side by side would all queue on. It only takes effect before the
  // library's first use; later it refuses, harmlessly.
  static const int noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)noMemoryStatistics;
  if (synchronous != "full" && synchronous != "normal")
    throw StoreError("synchronous must be \"full\" or \"normal\", not \"" + synchronous + "\"");
  if (logLimitBytes < kMinLogLimitBytes)
    throw StoreError("the log's limit must be at least " + std::to_string(kMinLogLimitBytes >> 20) +
                     " MiB");
  LockAgainstAnotherServer();
  writer_ = OpenConnection(synchronous_);
  databaseFile_.fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (databaseFile_.fd < 0)
    throw StoreError("opening " + file_.string() + " to flush it: " + std::strerror(errno));
  writer_->Migrate();
  writer_->KeepWrittenRows();
  if (synchronous_ == "full") {
    // The syncer flushes the log after each group instead of SQLite inside COMMIT, so that the
    // writer need not wait for the disk before it runs the next group. Only this process writes
    // the log, and the log's file stays the same while the writer's connection is open.
    const std::string log = file_.string() + "-wal";
    logFile_.fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (logFile_.fd < 0)
      throw StoreError("opening " + log + " to flush it: " + std::strerror(errno));
    // The log's name must survive a power cut too.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    writer_->Exec("PRAGMA synchronous=NORMAL");
  }
  // The writer never checkpoints: copying the log into the file on the commit path held every
  // write waiting for that commit up for as long as the copy took. A thread of its own does it.
  writer_->Exec("PRAGMA wal_autocheckpoint=0");
  writer_->CountLogFrames();
  // A frame is a page and its header. A log that grew past the limit before a restart (a long
  // group, a reader of an old state) is cut back to it when it starts again (see RunWriter).
  logRestartFrames_ =
      static_cast<int>(logLimitBytes_ / (writer_->PageSize() + kLogFrameHeaderBytes));
  writer_->Exec("PRAGMA journal_size_limit=" + std::to_string(logLimitBytes_));
  // Every position report adds a point under its own game in the path index, so the writer
  // touches leaves all over that index; with SQLite's default 2 MiB cache most of them were
  // read back from the file at each report. The savepoints' undo copies stay in memory: they
  // only serve a rollback to a savepoint, never recovery after a crash, which is the log's.
  writer_->Exec("PRAGMA cache_size=-" + std::to_string(kWriterCacheKiB));
  writer_->Exec("PRAGMA temp_store=MEMORY");
  checkpointer_ = std::thread(
      [this, connection = OpenConnection(synchronous_)] { RunCheckpointer(*connection); });
  writerThread_ = std::thread([this] { RunWriter(); });
  syncerThread_ = std::thread([this] { RunSyncer(); });
}

SqliteStore::~SqliteStore() {
  // Writes already queued are still run, committed and answered.
  {
    std::lock_guard lock(writeMutex_);
    writerStopping_ = true;
  }
  writesWaiting_.notify_one();
  writerThread_.join();
  {
    std::lock_guard lock(writeMutex_);
    syncerStopping_ = true;
  }
  groupsCommitted_.notify_one();
  syncerThread_.join();
  {
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWake_.notify_all();
  checkpointer_.join();
  // The writer's connection, closed last, copies the whole log into the file and removes it.
}

// The writer asks for a restart to be prepared and runs it once it is.
bool SqliteStore::RestartPrepared() {
  std::lock_guard lock(checkpointMutex_);
  if (restart_ == Restart::kNone) {
    restart_ = Restart::kWanted;
    checkpointWake_.notify_all();
  }
  return restart_ == Restart::kPrepared;
}

void SqliteStore::LogRestarted() {
  std::lock_guard lock(checkpointMutex_);
  restart_ = Restart::kNone;
}

void SqliteStore::RunCheckpointer(SqliteConnection& connection) {
  std::unique_lock lock(checkpointMutex_);
  for (;;) {
    checkpointWake_.wait_for(lock, kCheckpointPeriod,
                             [this] { return stopping_ || restart_ == Restart::kWanted; });
    if (stopping_)
      return;
    // Once prepared, the pages are left to the restart: a pass now would leave it more to flush.
    const Restart restart = restart_;
    lock.unlock();
    if (restart == Restart::kWanted)
      PrepareRestart(connection);
    else if (restart == Restart::kNone)
      connection.Checkpoint();
    lock.lock();
    if (restart == Restart::kWanted)
      restart_ = Restart::kPrepared;
  }
}

// A restart holds every write while SQLite flushes the database file, and a flush takes about as
// long as the pages copied into the file since the last one: tens of milliseconds for the
// thousands of pages that ten seconds of steady play leave, as SQLite flushes the file only after
// a pass that copied the whole log, which under steady writes never happens. So the file is
// flushed here first, beside the writes, and copied and flushed again while a round still leaves
// much, so that the restart has only the last round's pages to flush.
void SqliteStore::PrepareRestart(SqliteConnection& connection) {
  int copied = connection.Checkpoint();
  for (int round = 0; round < kRestartPreparationRounds; ++round) {
    // Its result does not matter: SQLite's own flush in the restart, on its own descriptor,
    // still learns of any failure of the disk, and then the log is not started again.
    ::fdatasync(databaseFile_.fd);
    const int before = copied;
    copied = connection.Checkpoint();
    if (copied >= before && copied - before <= kRestartTailFrames)
      break;
  }
}

bool SqliteStore::DiskLow() const {
  struct statvfs disk {};
  if (::statvfs(folder_.c_str(), &disk) != 0)
    return false;
  return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize) <
         kLowDiskBytes;
}

std::unique_ptr<SqliteConnection> SqliteStore::OpenConnection(
    const std::string& synchronous) const {
  return std::make_unique<SqliteConnection>(file_, synchronous);
}

std::unique_ptr<SqliteConnection> SqliteStore::TakeReader() {
  {
    std::lock_guard lock(readersMutex_);
    if (!readers_.empty()) {
      auto connection = std::move(readers_.back());
      readers_.pop_back();
      return connection;
    }
  }
  return OpenConnection(synchronous_);
}

void SqliteStore::ReturnReader(std::unique_ptr<SqliteConnection> connection) {
  std::lock_guard lock(readersMutex_);
  readers_.push_back(std::move(connection));
}

void SqliteStore::Read(const Work& work) {
  auto connection = TakeReader();
  try {
    connection->Transact("BEGIN", work);
  } catch (...) {
    ReturnReader(std::move(connection));
    throw;
  }
  ReturnReader(std::move(connection));
}

std::shared_ptr<const GameState> SqliteStore::ReadGame(std::string_view gameId, bool withItems) {
  auto published = published_.Find(gameId);
  return published ? published : Store::ReadGame(gameId, withItems);
}

void SqliteStore::Enqueue(PendingWrite* write) {
  {
    std::lock_guard lock(writeMutex_);
    queue_.push_back(write);
  }
  writesWaiting_.notify_one();
}

void SqliteStore::WriteAsync(Work work, Done done) {
  auto write = std::make_unique<PendingWrite>();
  write->owned = std::move(work);
  write->work = &write->owned;
  write->answer = std::move(done);
  Enqueue(write.release());  // the syncer's from now on
}

void SqliteStore::Write(const Work& work) {
  PendingWrite mine;
  mine.work = &work;
  Enqueue(&mine);
  // Each caller waits on a lock of its own, so that answering a group takes neither the queue's
  // lock from the writer nor has the woken callers queue on it.
  std::unique_lock lock(mine.mutex);
  mine.answered.wait(lock, [&] { return mine.done; });
  if (mine.error)
    std::rethrow_exception(mine.error);
}

bool SqliteStore::TakeAll(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                          std::vector<PendingWrite*>& from, const bool& stopping,
                          std::vector<PendingWrite*>& into) {
  wake.wait(lock, [&] { return !from.empty() || stopping; });
  into.clear();
  into.swap(from);
  return !into.empty();
}

void SqliteStore::RunWriter() {
  std::vector<PendingWrite*> group;
  std::vector<std::shared_ptr<const GameState>> replaced;
  std::unique_lock lock(writeMutex_);
  for (;;) {
    if (!TakeAll(lock, writesWaiting_, queue_, writerStopping_, group))
      return;
    const bool logLost = logLost_;
    lock.unlock();
    bool outOfSpace = false;
    bool wrote = false;
    if (logLost)
      for (PendingWrite* w : group)
        w->error = LogLostError();
    else {
      const auto began = std::chrono::steady_clock::now();
      wrote = RunGroup(group, outOfSpace);
      Metrics().CountCommit(
          group.size(),
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
      // Before the syncer answers any of the group: a client that has its answer reads its write.
      writer_->PublishChanged(published_, replaced);
    }
    lock.lock();
    if (outOfSpace)
      cannotWrite_ = true;
    else if (wrote)
      cannotWrite_ = false;
    committed_.insert(committed_.end(), group.begin(), group.end());
    // Freeing them cost the writer some 7 % of its time; the syncer mostly waits for the disk.
    replaced_.insert(replaced_.end(), std::make_move_iterator(replaced.begin()),
                     std::make_move_iterator(replaced.end()));
    replaced.clear();
    groupsCommitted_.notify_one();
    // SQLite starts the log again only when a write begins after a checkpoint copied all of it,
    // which under steady writes never happens: the log grew by every page written, without end,
    // and every page lookup searched more of it. So the writer starts it again between two
    // groups, once the checkpointer has copied and flushed nearly all of it.
    const int frames = writer_->LogFrames();
    lock.unlock();
    LookAtDisk(frames);
    if ((frames > logRestartFrames_ || (diskLow_ && frames > kRestartTailFrames)) &&
        RestartPrepared() && writer_->RestartLog(kLogRestartPatience))
      LogRestarted();
    lock.lock();
  }
}

void SqliteStore::LookAtDisk(int frames) {
  if (frames >= framesAtDiskLook_ && frames - framesAtDiskLook_ < kDiskLookFrames)
    return;
  framesAtDiskLook_ = frames;
  if (DiskLow() == diskLow_)
    return;
  diskLow_ = !diskLow_;
  // The first commit after a restart cuts the log's file back to this: on a low disk to what
  // that commit needs, so that the space the log held goes to the database's pages.
  writer_->Exec("PRAGMA journal_size_limit=" + std::to_string(diskLow_ ? 0 : logLimitBytes_));
}

// Group commit: the writes waiting together run in one transaction and share one flush of the
// log. Most writes succeed, so a group first runs without a savepoint for each write, which
// cost more than most writes themselves. When one throws, the group is rolled back and run
// again, this time each write in a savepoint of its own, so that the failing one rolls back
// alone, as if it had run in a transaction of its own. Store::Write allows a write to run again.
// A write the disk had no room for most likely failed as the log grew: started again from its
// beginning, the log takes the group into the space it already holds, so the group runs once more.
bool SqliteStore::RunGroup(const std::vector<PendingWrite*>& group, bool& outOfSpace) {
  const auto anyOutOfSpace = [&] {
    return std::any_of(group.begin(), group.end(),
                       [](const PendingWrite* w) { return IsOutOfSpace(w->error); });
  };
  for (int attempt = 0;; ++attempt) {
    if (!RunGroupOnce(group, false)) {
      for (PendingWrite* w : group)
        w->error = nullptr;
      RunGroupOnce(group, true);
    }
    outOfSpace = anyOutOfSpace();
    if (!outOfSpace || attempt == 1 || !writer_->RestartLog(kLogRestartPatience))
      break;
    for (PendingWrite* w : group)
      w->error = nullptr;
  }
  return std::any_of(group.begin(), group.end(), [](const PendingWrite* w) { return !w->error; });
}

bool SqliteStore::RunGroupOnce(const std::vector<PendingWrite*>& group, bool savepoints) {
  try {
    writer_->Control("BEGIN IMMEDIATE");
    for (PendingWrite* w : group) {
      if (savepoints)
        writer_->Control("SAVEPOINT write");
      try {
        (*w->work)(*writer_);
        writer_->ResetUsed();
        if (savepoints)
          writer_->Control("RELEASE write");
      } catch (...) {
        w->error = std::current_exception();
        writer_->ResetUsed();
        if (!savepoints) {
          writer_->Control("ROLLBACK");
          return false;
        }
        writer_->Control("ROLLBACK TO write");
        writer_->Control("RELEASE write");
      }
    }
    writer_->Control("COMMIT");
  } catch (...) {
    const std::exception_ptr commitError = std::current_exception();
    writer_->ResetUsed();
    try {
      writer_->Control("ROLLBACK");
    } catch (const StoreError&) {
      // Not in a transaction any more: nothing to roll back.
    }
    for (PendingWrite* w : group)
      w->error = commitError;
  }
  return true;
}

void SqliteStore::RunSyncer() {
  std::vector<PendingWrite*> flushed;
  std::vector<std::shared_ptr<const GameState>> replaced;
  std::unique_lock lock(writeMutex_);
  for (;;) {
    if (!TakeAll(lock, groupsCommitted_, committed_, syncerStopping_, flushed))
      return;
    const bool logLost = logLost_;
    replaced.swap(replaced_);
    lock.unlock();
    // One flush covers every group committed before it.
    const bool synced = !logLost && (logFile_.fd < 0 || flushLog_(logFile_.fd));
    if (!synced) {
      // Before any answer: a caller told of the failure must find the store refusing writes.
      lock.lock();
      logLost_ = true;
      lock.unlock();
    }
    for (PendingWrite* w : flushed) {
      if (!synced && !w->error)
        w->error = LogLostError();
      if (w->answer) {
        const std::unique_ptr<PendingWrite> owned(w);
        w->answer(w->error);
        continue;
      }
      std::lock_guard answering(w->mutex);
      w->done = true;
      // Still under the caller's lock: it cannot return and take its PendingWrite away first.
      w->answered.notify_one();
    }
    replaced.clear();
    lock.lock();
  }
}

bool SqliteStore::FlushToDisk(int fd) {
  return ::fdatasync(fd) == 0;
}

bool SqliteStore::Healthy() {
  bool cannotWrite = false;
  {
    std::lock_guard lock(writeMutex_);
    if (logLost_)
      return false;
    cannotWrite = cannotWrite_;
  }
  if (cannotWrite) {
    // Only a write tells whether the disk has room again: this one rewrites the schema version
    // as it stands, which changes nothing but still takes a frame of the log.
    try {
      Write([](StoreTransaction& t) {
        static_cast<SqliteConnection&>(t).Exec("PRAGMA user_version=" +
                                               std::to_string(kSchemaVersion));
      });
    } catch (const StoreError&) {
      return false;
    }
  }
  try {
    auto connection = TakeReader();
    connection->Prepare("SELECT COUNT(*) FROM games WHERE 0").Step();
    connection->ResetUsed();
    ReturnReader(std::move(connection));
    return true;
  } catch (const StoreError&) {
    return false;
  }
}

}  // namespace pursuit
