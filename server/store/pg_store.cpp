/*
 * Keeps the games and all that belongs to them in PostgreSQL. Read and Write run the caller's work
 * on a PgTransaction inside InTransaction; the asynchronous writes go to the group writer, which
 * runs them on a PgTransaction of its own making. ReadGame and ReadPings send a whole read
 * transaction in one round trip instead. SQL, parameters and row reading are built from the same
 * column lists, which keeps their positions in step. A PgError stays one until the transaction has
 * ended, because the retry depends on its code, and is then turned into a StoreError.
 */
#include "store/pg_store.h"

#include <charconv>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/pg_schema.h"
#include "store/table_columns.h"

namespace pursuit {
namespace {

// The same tables and columns as the SQLite store, so that its data copies across column by
// column (see pg_import.h), with PostgreSQL's types. Times are microseconds since 1970 UTC.
const std::vector<std::string_view> kSchemaSteps = {
    R"sql(
CREATE TABLE games(
  id text PRIMARY KEY, code text NOT NULL, status integer NOT NULL,
  created_by text NOT NULL, created_by_name text NOT NULL, created_at bigint NOT NULL,
  started_at bigint, ended_at bigint, parameters text NOT NULL,
  reveal_time double precision NOT NULL, max_game_time double precision NOT NULL,
  radius integer NOT NULL, max_players integer NOT NULL, head_start integer NOT NULL,
  center_lat double precision NOT NULL, center_long double precision NOT NULL,
  center_x double precision NOT NULL, center_y double precision NOT NULL,
  winner_team text NOT NULL, winner_player text NOT NULL, following_game_id text NOT NULL);
CREATE UNIQUE INDEX games_unfinished_code ON games(code) WHERE status < 2;
CREATE INDEX games_by_creator ON games(created_by, created_at);
CREATE INDEX games_by_centre ON games(status, center_x, center_y);
CREATE INDEX games_by_end ON games(ended_at);
CREATE TABLE players(
  game_id text NOT NULL, player_id text NOT NULL, player_name text NOT NULL,
  color_index integer NOT NULL, join_order bigint NOT NULL, is_outlaw boolean NOT NULL,
  joined_at bigint NOT NULL, reported_at bigint, x double precision NOT NULL,
  y double precision NOT NULL, latitude double precision NOT NULL,
  longitude double precision NOT NULL, speed double precision NOT NULL,
  direction double precision NOT NULL, speed_dir_calc_time bigint,
  speed_dir_x double precision NOT NULL, speed_dir_y double precision NOT NULL,
  out_of_bounds_since bigint, dead_at bigint, trace_length double precision NOT NULL,
  PRIMARY KEY(game_id, player_id));
CREATE INDEX players_by_join ON players(player_id, join_order);
-- Join orders come from a sequence: two joins at once on two instances never read the same
-- maximum, and never conflict with each other over it.
CREATE SEQUENCE join_order_seq;
CREATE TABLE trace_points(
  seq bigserial PRIMARY KEY,
  game_id text NOT NULL, player_id text NOT NULL, x double precision NOT NULL,
  y double precision NOT NULL, latitude double precision NOT NULL,
  longitude double precision NOT NULL, time bigint NOT NULL);
CREATE INDEX trace_points_by_player ON trace_points(game_id, player_id, time);
CREATE TABLE items(
  item_id text PRIMARY KEY, game_id text NOT NULL, owner_id text NOT NULL,
  item_type integer NOT NULL, due_at bigint NOT NULL, activated_at bigint,
  latitude double precision NOT NULL, longitude double precision NOT NULL,
  x double precision NOT NULL, y double precision NOT NULL);
CREATE INDEX items_by_game ON items(game_id, due_at);
CREATE TABLE pings(
  ping_id text PRIMARY KEY, game_id text NOT NULL, player_id text NOT NULL,
  ping_type integer NOT NULL, x double precision NOT NULL, y double precision NOT NULL,
  created bigint NOT NULL);
CREATE INDEX pings_by_game ON pings(game_id, created);
CREATE TABLE stats(
  player_id text PRIMARY KEY, played_bounty_hunter integer NOT NULL,
  played_outlaw integer NOT NULL, won_bounty_hunter integer NOT NULL,
  won_outlaw integer NOT NULL, meters_traveled double precision NOT NULL);
)sql",
};

// A statement whose SQL is made from the tables' columns at start.
class ColumnsStatement {
 public:
  // statement_ points into sql_, so sql_ has to be declared, and thus built, before it.
  ColumnsStatement(const char* name, std::string sql)
      : sql_(std::move(sql)), statement_{name, sql_.c_str()} {}
  // A copy's statement_ would still point into the text of the object it was copied from.
  ColumnsStatement(const ColumnsStatement&) = delete;
  ColumnsStatement& operator=(const ColumnsStatement&) = delete;
  // Lets it stand wherever a PgStatement is taken. PgCall keeps the address of what it is given,
  // so these objects live as long as the program.
  operator const PgStatement&() const { return statement_; }

 private:
  std::string sql_;
  PgStatement statement_;
};

constexpr Placeholders kNumbered = Placeholders::kNumbered;
// These three stay above the statements that append to them: constants of one source file are
// initialized in the order they are defined, and a statement placed earlier would start from an
// unbuilt string.
const std::string kSelectGame = SelectColumnsSql<GameColumns>();
const std::string kSelectPlayer = SelectColumnsSql<PlayerColumns>();
const std::string kSelectItem = SelectColumnsSql<ItemColumns>();

const ColumnsStatement kFindGame{"find_game", kSelectGame + " WHERE id=$1"};
// FOR UPDATE holds the row until the transaction ends, so rules that lock the same game run one
// after another.
const ColumnsStatement kLockGame{"lock_game", kSelectGame + " WHERE id=$1 FOR UPDATE"};
const PgStatement kGameExists{"game_exists", "SELECT 1 FROM games WHERE id=$1"};
// The same condition as the unique index games_unfinished_code, so at most one row matches;
// finished games may share the code.
const ColumnsStatement kFindGameByCode{"find_game_by_code",
                                       kSelectGame + " WHERE code=$1 AND status<2"};
const ColumnsStatement kInsertGame{"insert_game", InsertSql<GameColumns>(kNumbered)};
const ColumnsStatement kUpdateGame{"update_game", UpdateSql<GameColumns>(kNumbered, {"id"})};
// Creations by one creator wait for each other from here to their commit, so each counts the
// others' games (the key is a hash: two creators that share one wait for each other too).
const PgStatement kLockCreator{"lock_creator",
                               "SELECT pg_advisory_xact_lock(7347053, hashtext($1))"};
const PgStatement kCountGamesCreated{
    "count_games_created", "SELECT count(*) FROM games WHERE created_by=$1 AND created_at>=$2"};
const PgStatement kCountGames{"count_games", kCountGamesSql};
// The box includes its edges, and its parameters come as minimum and maximum x, then minimum and
// maximum y. The id settles the order of games created at the same instant.
const ColumnsStatement kListLobbyGames{
    "list_lobby_games",
    kSelectGame +
        " WHERE status=0 AND center_x BETWEEN $1 AND $2 AND center_y BETWEEN $3 AND $4"
        " AND created_at>=$5 ORDER BY created_at, id"};
// A running game counts whatever its age, a lobby only when it was created at $1 or later.
const PgStatement kListPlayAreas{"list_play_areas",
                                 "SELECT center_lat, center_long, radius FROM games"
                                 " WHERE status=1 OR (status=0 AND created_at>=$1)"};

const ColumnsStatement kListPlayers{"list_players",
                                    kSelectPlayer + " WHERE game_id=$1 ORDER BY join_order"};
const ColumnsStatement kFindPlayer{"find_player",
                                   kSelectPlayer + " WHERE game_id=$1 AND player_id=$2"};
// A sequence does not take a number back when the transaction rolls back, so join orders rise but
// may have gaps: read them as an order, not as a count.
const PgStatement kNextJoinOrder{"next_join_order", "SELECT nextval('join_order_seq')"};
const ColumnsStatement kInsertPlayer{"insert_player", InsertSql<PlayerColumns>(kNumbered)};
const ColumnsStatement kUpdatePlayer{"update_player",
                                     UpdateSql<PlayerColumns>(kNumbered, {"game_id", "player_id"})};
const PgStatement kDeletePlayer{"delete_player",
                                "DELETE FROM players WHERE game_id=$1 AND player_id=$2"};
// The index players_by_join leads straight to the player's last row. Rows removed by kDeletePlayer
// no longer count, so after leaving a game the one joined before it is found.
const PgStatement kLatestJoinedGame{
    "latest_joined_game",
    "SELECT game_id FROM players WHERE player_id=$1 ORDER BY join_order DESC LIMIT 1"};

const ColumnsStatement kAppendTrace{
    "append_trace", InsertSql<TracePointColumns>(kNumbered, {"game_id", "player_id"})};
// seq decides between points of the same time, so they keep the order they were inserted in.
const ColumnsStatement kListTrace{"list_trace",
                                  SelectColumnsSql<TracePointColumns>() +
                                      " WHERE game_id=$1 AND player_id=$2 ORDER BY time, seq"};
// The old games, locked first: a write that holds one of them (a late ping) commits before the
// deletion looks at their rows, and one that comes later finds no game.
const PgStatement kLockOldGames{"lock_old_games",
                                "SELECT id FROM games WHERE (ended_at IS NOT NULL AND ended_at<$1)"
                                " OR (started_at IS NULL AND created_at<$2) FOR UPDATE"};
// Everything of the old games in one statement, the games last; each CTE sees the rows as they
// were before it, so each finds its rows by the same list of games.
const PgStatement kDeleteGames{
    "delete_games",
    "WITH old AS (SELECT id FROM games WHERE (ended_at IS NOT NULL AND ended_at<$1)"
    " OR (started_at IS NULL AND created_at<$2)),"
    " t AS (DELETE FROM trace_points WHERE game_id IN (SELECT id FROM old)),"
    " p AS (DELETE FROM players WHERE game_id IN (SELECT id FROM old)),"
    " i AS (DELETE FROM items WHERE game_id IN (SELECT id FROM old)),"
    " k AS (DELETE FROM pings WHERE game_id IN (SELECT id FROM old))"
    " DELETE FROM games WHERE id IN (SELECT id FROM old)"};

const ColumnsStatement kInsertItem{"insert_item", InsertSql<ItemColumns>(kNumbered)};
const ColumnsStatement kListItems{"list_items",
                                  kSelectItem + " WHERE game_id=$1 ORDER BY due_at, item_id"};
const ColumnsStatement kListActivatedItems{
    "list_activated_items",
    kSelectItem + " WHERE game_id=$1 AND activated_at IS NOT NULL ORDER BY due_at, item_id"};
const ColumnsStatement kFindItem{"find_item", kSelectItem + " WHERE item_id=$1"};
const ColumnsStatement kUpdateItem{"update_item", UpdateSql<ItemColumns>(kNumbered, {"item_id"})};

const ColumnsStatement kInsertPing{"insert_ping", InsertSql<PingColumns>(kNumbered)};
const ColumnsStatement kListPings{
    "list_pings", SelectColumnsSql<PingColumns>() +
                      " WHERE game_id=$1 AND created>=$2 ORDER BY created, ping_id"};

const ColumnsStatement kGetStats{"get_stats",
                                 SelectColumnsSql<StatsColumns>() + " WHERE player_id=$1"};
const ColumnsStatement kAddStats{"add_stats", AddStatsSql(kNumbered)};

const PgStatement kHealth{"health", "SELECT 1"};
// The text BeginStatement gives for a snapshot, as a named statement, because RunTogether takes
// PgStatements and not plain SQL.
const PgStatement kBeginSnapshot{"begin_snapshot",
                                 "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"};
const PgStatement kCommit{"commit", "COMMIT"};

// Parameters as the text PostgreSQL parses; doubles in the shortest form that reads back the
// same, so nothing is lost on the way.
PgParam P(std::string_view text) {
  return std::string(text);
}
PgParam P(std::int64_t value) {
  return std::to_string(value);
}
PgParam P(std::int32_t value) {
  return std::to_string(value);
}
// A string literal passed to P would end up here, since a pointer turns into bool before it turns
// into a string_view; pass a std::string or string_view.
PgParam P(bool value) {
  return std::string(value ? "t" : "f");
}
PgParam P(double value) {
  // Large enough for every double: the shortest exact form has at most 24 characters.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}
PgParam P(UtcInstant value) {
  return P(static_cast<std::int64_t>(value.time_since_epoch().count()));
}
// An empty time becomes SQL NULL, which the queries test for, as in "ended_at IS NOT NULL".
PgParam P(const std::optional<UtcInstant>& value) {
  return value ? P(*value) : std::nullopt;
}
// Stored as the enum's number, and the SQL above compares with 0, 1 and 2 directly: renumbering
// GameStatus would change what stored rows and those queries mean.
PgParam P(GameStatus status) {
  return P(static_cast<std::int32_t>(status));
}

// Reads the columns of one row left to right.
class Row {
 public:
  // Each read moves next_ one column on, so the calls have to follow the order of the SELECT list.
  // The result is held by reference and must outlive the Row.
  Row(const PgResult& result, int row) : r_(result), row_(row) {}
  std::string Text() { return r_.Text(row_, next_++); }
  double Real() { return r_.Double(row_, next_++); }
  std::int64_t Int() { return r_.Int(row_, next_++); }
  std::int32_t Int32() { return static_cast<std::int32_t>(Int()); }
  bool Bool() { return r_.Bool(row_, next_++); }
  UtcInstant Time() { return UtcInstant(std::chrono::microseconds(Int())); }
  std::optional<UtcInstant> OptionalTime() {
    if (r_.IsNull(row_, next_)) {
      // A NULL has to be stepped over as well, or each later column would be read one place too
      // early.
      ++next_;
      return std::nullopt;
    }
    return Time();
  }
  // Into a record's member, for ReadColumns.
  void operator()(std::string& v) { v = Text(); }
  void operator()(double& v) { v = Real(); }
  void operator()(std::int64_t& v) { v = Int(); }
  void operator()(std::int32_t& v) { v = Int32(); }
  void operator()(bool& v) { v = Bool(); }
  void operator()(GameStatus& v) { v = static_cast<GameStatus>(Int32()); }
  void operator()(UtcInstant& v) { v = Time(); }
  void operator()(std::optional<UtcInstant>& v) { v = OptionalTime(); }

 private:
  const PgResult& r_;
  int row_;
  int next_ = 0;
};

// Takes the Row by value, so that reading moves on this copy's position and starts at the column
// the caller's Row stood at.
template <typename Table, typename Record>
Record ReadRow(Row r) {
  return ReadColumns<Table, Record>(r);
}
constexpr auto ReadGame = ReadRow<GameColumns, GameRow>;
constexpr auto ReadPlayer = ReadRow<PlayerColumns, PlayerRow>;
constexpr auto ReadItem = ReadRow<ItemColumns, ItemRow>;
constexpr auto ReadPing = ReadRow<PingColumns, PingRow>;

// The parameters of InsertSql: `before`, then each column of the row.
template <typename Table, typename Record>
std::vector<PgParam> InsertParams(const Record& row, std::initializer_list<PgParam> before = {}) {
  // `before` holds the values for the extra names given to InsertSql, in the same order. For a
  // trace point they are the game and the player as $1 and $2, and the point's own columns start
  // at $3.
  std::vector<PgParam> params(before);
  BindColumns<Table>(row, [&](const auto& value) { params.push_back(P(value)); });
  return params;
}

// The parameters of UpdateSql: the columns the UPDATE writes, then `keys`.
template <typename Table, typename Record>
std::vector<PgParam> UpdateParams(const Record& row, std::initializer_list<PgParam> keys) {
  std::vector<PgParam> params;
  // The final true restricts the binding to the columns an UPDATE sets. Without it the key columns
  // would be bound here as well, and the parameters would no longer match the placeholders.
  BindColumns<Table>(
      row, [&](const auto& value) { params.push_back(P(value)); }, true);
  // The keys take the last placeholders, in the order their names were given to UpdateSql. For a
  // player that is game and then player; both are text, so swapping them would compile and update
  // no row or the wrong one.
  params.insert(params.end(), keys);
  return params;
}

// Gives `read` a fresh Row for each row, starting at column 0. No rows give an empty vector.
template <typename Record, typename Read>
std::vector<Record> All(const PgResult& result, Read read) {
  std::vector<Record> rows;
  rows.reserve(static_cast<std::size_t>(result.Rows()));
  for (int i = 0; i < result.Rows(); ++i)
    rows.push_back(read(Row(result, i)));
  return rows;
}

// For queries by a key, where no row is an ordinary answer and not an error.
template <typename Record, typename Read>
std::optional<Record> First(const PgResult& result, Read read) {
  if (result.Rows() == 0)
    return std::nullopt;
  return read(Row(result, 0));
}

// The store's operations on a connection whose transaction has already begun; whoever made this
// object commits or rolls back. It lives for one transaction, and the players LockGame fetches
// ahead are good only until its next statement.
class PgTransaction final : public StoreTransaction {
 public:
  explicit PgTransaction(PgConnection& conn) : c_(conn) {}

  std::optional<GameRow> FindGame(std::string_view gameId) override {
    return First<GameRow>(Run(kFindGame, {P(gameId)}), ReadGame);
  }
  // With the game's players in the same round trip: every caller lists them next.
  std::optional<GameRow> LockGame(std::string_view gameId) override {
    // The lock has to go first. At read committed each statement sees what was committed before it
    // began, so the list, which starts once the lock is held, includes a player whose join was
    // committed while this transaction waited.
    std::vector<PgResult> r = RunTogether({{kLockGame, {P(gameId)}}, {kListPlayers, {P(gameId)}}});
    // Set after RunTogether, which clears what an earlier LockGame left. The id is copied because
    // gameId is only a view.
    prefetchedGame_ = gameId;
    prefetchedPlayers_ = std::move(r[1]);
    return First<GameRow>(r[0], ReadGame);
  }
  std::optional<GameRow> FindUnfinishedGameByCode(std::string_view code) override {
    return First<GameRow>(Run(kFindGameByCode, {P(code)}), ReadGame);
  }
  void InsertGame(const GameRow& g) override {
    // A failed INSERT leaves the transaction unusable, so repeating it alone would not help. The
    // code 40001 makes Retryable() true, and the whole work runs again after a rollback. Other
    // failures, such as a duplicate id, pass through unchanged.
    try {
      Run(kInsertGame, InsertParams<GameColumns>(g));
    } catch (const PgError& e) {
      // Another creation took the same code after this one found it free: a lost race, run
      // again with a new code.
      if (e.UniqueViolation() && e.constraint() == "games_unfinished_code")
        throw PgError(e.what(), "40001");
      throw;
    }
  }
  void UpdateGame(const GameRow& g) override {
    Run(kUpdateGame, UpdateParams<GameColumns>(g, {P(g.id)}));
  }
  int CountGamesCreatedSince(std::string_view createdBy, UtcInstant since) override {
    // The lock is a statement of its own ahead of the count. If another creation by the same
    // creator holds it, this one waits for that commit, and the count, which begins afterwards,
    // includes the new game.
    Run(kLockCreator, {P(createdBy)});
    return static_cast<int>(Run(kCountGamesCreated, {P(createdBy), P(since)}).Int(0, 0));
  }
  GameCounts CountGames() override {
    const auto r = Run(kCountGames, {});
    return {r.Int(0, 0), r.Int(0, 1), r.Int(0, 2)};
  }
  std::vector<GameRow> ListLobbyGamesIn(const PlaneBox& box, UtcInstant createdSince) override {
    return All<GameRow>(
        Run(kListLobbyGames, {P(box.minX), P(box.maxX), P(box.minY), P(box.maxY), P(createdSince)}),
        ReadGame);
  }
  std::vector<PlayArea> ListPlayAreas(UtcInstant lobbySince) override {
    return All<PlayArea>(Run(kListPlayAreas, {P(lobbySince)}), [](Row r) {
      return PlayArea{r.Real(), r.Real(), r.Real()};  // braces: read left to right
    });
  }

  std::vector<PlayerRow> ListPlayers(std::string_view gameId) override {
    // The list is handed out once, and for the locked game alone; any other call asks the
    // database.
    if (prefetchedPlayers_ && prefetchedGame_ == gameId) {
      const PgResult players = std::move(*prefetchedPlayers_);
      // Moving the result out leaves the optional filled with an emptied result, so it has to be
      // cleared, or the next call would read from that.
      prefetchedPlayers_.reset();
      return All<PlayerRow>(players, ReadPlayer);
    }
    return All<PlayerRow>(Run(kListPlayers, {P(gameId)}), ReadPlayer);
  }
  std::optional<PlayerRow> FindPlayer(std::string_view gameId, std::string_view playerId) override {
    return First<PlayerRow>(Run(kFindPlayer, {P(gameId), P(playerId)}), ReadPlayer);
  }
  // Taken outside any lock on the game: two joins at once get different numbers, whichever commits
  // first.
  std::int64_t NextJoinOrder() override { return Run(kNextJoinOrder).Int(0, 0); }
  void InsertPlayer(const PlayerRow& p) override {
    Run(kInsertPlayer, InsertParams<PlayerColumns>(p));
  }
  void UpdatePlayer(const PlayerRow& p) override {
    Run(kUpdatePlayer, UpdateParams<PlayerColumns>(p, {P(p.gameId), P(p.playerId)}));
  }
  void DeletePlayer(std::string_view gameId, std::string_view playerId) override {
    Run(kDeletePlayer, {P(gameId), P(playerId)});
  }
  std::optional<std::string> LatestJoinedGame(std::string_view playerId) override {
    PgResult r = Run(kLatestJoinedGame, {P(playerId)});
    if (r.Rows() == 0)
      return std::nullopt;
    return r.Text(0, 0);
  }

  void AppendTracePoint(std::string_view gameId, std::string_view playerId,
                        const TracePoint& p) override {
    Run(kAppendTrace, InsertParams<TracePointColumns>(p, {P(gameId), P(playerId)}));
  }
  // Both statements in one round trip.
  void UpdatePlayerWithPoint(const PlayerRow& p, const TracePoint& point) override {
    // Neither statement needs the other's result, which is what lets them travel together. If the
    // insert fails the update does not run, and the error ends the transaction.
    RunTogether(
        {{kAppendTrace, InsertParams<TracePointColumns>(point, {P(p.gameId), P(p.playerId)})},
         {kUpdatePlayer, UpdateParams<PlayerColumns>(p, {P(p.gameId), P(p.playerId)})}});
  }
  std::vector<TracePoint> ListTrace(std::string_view gameId, std::string_view playerId) override {
    return All<TracePoint>(Run(kListTrace, {P(gameId), P(playerId)}),
                           ReadRow<TracePointColumns, TracePoint>);
  }
  // A game that started and has not ended matches neither condition and is kept, however old. Both
  // limits are exclusive: a game that ended exactly at endedBefore stays.
  std::int64_t DeleteGames(UtcInstant endedBefore, UtcInstant lobbiesCreatedBefore) override {
    Run(kLockOldGames, {P(endedBefore), P(lobbiesCreatedBefore)});
    // The count is that of the outer DELETE, so it is the number of games: two games with ten
    // players between them give 2.
    return Run(kDeleteGames, {P(endedBefore), P(lobbiesCreatedBefore)}).Affected();
  }

  void InsertItem(const ItemRow& i) override { Run(kInsertItem, InsertParams<ItemColumns>(i)); }
  std::vector<ItemRow> ListItems(std::string_view gameId) override {
    return All<ItemRow>(Run(kListItems, {P(gameId)}), ReadItem);
  }
  std::vector<ItemRow> ListActivatedItems(std::string_view gameId) override {
    return All<ItemRow>(Run(kListActivatedItems, {P(gameId)}), ReadItem);
  }
  std::optional<ItemRow> FindItem(std::string_view itemId) override {
    return First<ItemRow>(Run(kFindItem, {P(itemId)}), ReadItem);
  }
  void UpdateItem(const ItemRow& i) override {
    Run(kUpdateItem, UpdateParams<ItemColumns>(i, {P(i.itemId)}));
  }

  void InsertPing(const PingRow& p) override { Run(kInsertPing, InsertParams<PingColumns>(p)); }
  std::vector<PingRow> ListPingsSince(std::string_view gameId, UtcInstant since) override {
    return All<PingRow>(Run(kListPings, {P(gameId), P(since)}), ReadPing);
  }

  StatsRow GetStats(std::string_view playerId) override {
    // A player without a row gets an empty StatsRow, so callers need not tell a newcomer from
    // someone with a record.
    PgResult r = Run(kGetStats, {P(playerId)});
    if (r.Rows() == 0)
      return {};
    return ReadRow<StatsColumns, StatsRow>(Row(r, 0));
  }
  void AddStats(std::string_view playerId, const StatsRow& d) override {
    Run(kAddStats, InsertParams<StatsColumns>(d, {P(playerId)}));
  }

 private:
  // Any statement but the list LockGame fetched makes that list stale.
  PgResult Run(const PgStatement& statement, const std::vector<PgParam>& params = {}) {
    // Cleared before the statement runs, so that a failing one leaves no old list behind either.
    // New operations must go through Run or RunTogether here and not call c_ directly, or
    // ListPlayers could return players from before a change.
    prefetchedPlayers_.reset();
    return c_.Run(statement, params);
  }
  std::vector<PgResult> RunTogether(const std::vector<PgCall>& calls) {
    prefetchedPlayers_.reset();
    return c_.RunTogether(calls);
  }

  // Borrowed: the connection belongs to the pool's lease, which has to outlast this object.
  PgConnection& c_;
  std::string prefetchedGame_;
  std::optional<PgResult> prefetchedPlayers_;
};

// A database failure reaches the rules as the store's own error.
template <typename F>
void AsStoreError(F&& f) {
  // Goes around a whole transaction, not inside its work: InTransaction looks for a PgError to
  // retry, and a StoreError thrown in there would end the attempts at the first lost race. Other
  // exceptions pass through as they are.
  try {
    f();
  } catch (const PgError& e) {
    throw StoreError(e.what());
  }
}

}  // namespace

// A pool of 10 gives the group writer 5 threads; a pool of 1 gives 0, which PgGroupWriter raises
// to one.
PgStore::PgStore(const std::string& url, std::size_t poolSize)
    : pool_([&] {
        try {
          // The pool connects once as it is built, and the lambda is there to translate that
          // failure. It must return the new PgPool directly: the pool holds a mutex and cannot be
          // moved, so it is built in place.
          return PgPool(url, poolSize);
        } catch (const PgError& e) {
          throw StoreError(e.what());
        }
      }()),
      // Half the pool: the other half is left to the read and write threads.
      groups_(pool_, pool_.size() / 2,
              [](PgConnection& conn) { return std::make_unique<PgTransaction>(conn); }) {
  // The lease lasts until the migration returns, and the connection then goes back to the pool.
  AsStoreError([&] { MigratePgSchema(*pool_.Acquire(), kSchemaSteps); });
}

// The version this program brings a database to, counted from its own steps; the database is not
// asked.
int PgStore::SchemaVersion() {
  return static_cast<int>(kSchemaSteps.size());
}

void PgStore::Read(const Work& work) {
  AsStoreError([&] {
    // A snapshot transaction is read only, so PostgreSQL refuses any work that tries to change a
    // row here.
    InTransaction(pool_, PgIsolation::Snapshot, [&](PgConnection& conn) {
      PgTransaction transaction(conn);
      work(transaction);
    });
  });
}

// A read transaction sent whole: one round trip instead of one a statement.
std::vector<PgResult> PgStore::ReadTogether(std::vector<PgCall> calls) {
  // The calls are wrapped in BEGIN and COMMIT, so all of them see one state of the database.
  calls.insert(calls.begin(), {kBeginSnapshot, {}});
  calls.push_back({kCommit, {}});
  std::vector<PgResult> results;
  AsStoreError([&] {
    for (int attempt = 1;; ++attempt) {
      PgPool::Lease conn = pool_.Acquire();
      try {
        results = conn->RunTogether(calls);
        return;
      } catch (const PgError&) {
        // After a failed statement the transaction is still open on a live connection, and has to
        // end before the pool lends it out again. Running the calls a second time does no harm, as
        // they only read.
        RollBack(*conn);
        // An idle connection whose server went away: once more on a fresh one.
        if (conn->Usable() || attempt == 2)
          throw;
      }
    }
  });
  // Drops the result of BEGIN, so that results[0] answers the caller's first call. The result of
  // COMMIT stays at the end: two calls give three results.
  results.erase(results.begin());
  return results;
}

// The game, its players and its items come from one snapshot and so fit together. Null means there
// is no such game. Without withItems the list of items is left empty, which looks the same as a
// game that has none.
std::shared_ptr<const GameState> PgStore::ReadGame(std::string_view gameId, bool withItems) {
  std::vector<PgCall> calls = {{kFindGame, {P(gameId)}}, {kListPlayers, {P(gameId)}}};
  if (withItems)
    calls.push_back({kListItems, {P(gameId)}});
  const std::vector<PgResult> results = ReadTogether(std::move(calls));
  // Qualified because inside PgStore the plain name means this member function.
  auto game = First<GameRow>(results[0], pursuit::ReadGame);
  if (!game)
    return nullptr;
  auto state = std::make_shared<GameState>(
      GameState{std::move(*game), All<PlayerRow>(results[1], ReadPlayer), {}});
  // Without the items results[2] is there all the same, but it is the result of COMMIT.
  if (withItems)
    state->items = All<ItemRow>(results[2], ReadItem);
  return state;
}

// Tells a game that does not exist (no value) from one without pings since then (an empty list),
// which the ping query alone could not do.
std::optional<std::vector<PingRow>> PgStore::ReadPings(std::string_view gameId, UtcInstant since) {
  const std::vector<PgResult> results =
      ReadTogether({{kGameExists, {P(gameId)}}, {kListPings, {P(gameId), P(since)}}});
  if (results[0].Rows() == 0)
    return std::nullopt;
  return All<PingRow>(results[1], ReadPing);
}

void PgStore::Write(const Work& work) {
  AsStoreError([&] {
    // The work may run up to kTransactionAttempts times, so it must start afresh on each call and
    // leave nothing from an abandoned run in the caller's variables.
    InTransaction(pool_, PgIsolation::ReadCommitted, [&](PgConnection& conn) {
      PgTransaction transaction(conn);
      work(transaction);
    });
  });
}

// The empty game id always hashes to the same lane, so these writes share one thread and run in
// the order they were added.
void PgStore::WriteAsync(Work work, Done done) {
  groups_.Add(std::string(), std::move(work), std::move(done));
}

void PgStore::WriteGameAsync(std::string gameId, Work work, Done done) {
  groups_.Add(std::move(gameId), std::move(work), std::move(done));
}

// Waits for the `done` callbacks as well: a group counts as running until they have returned.
// Calling this from within one would therefore wait forever.
void PgStore::AwaitWrites() {
  groups_.AwaitIdle();
}

bool PgStore::Healthy() {
  try {
    // Waits two seconds for a free connection instead of the usual ten, so a pool that stays fully
    // lent out for that long counts as unhealthy too.
    pool_.Acquire(std::chrono::seconds(2))->Run(kHealth);
    return true;
  } catch (const PgError&) {
    return false;
  }
}

}  // namespace pursuit
