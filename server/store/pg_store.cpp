#include "store/pg_store.h"

#include <charconv>
#include <memory>
#include <chrono>
#include <string_view>
#include <vector>

#include "store/pg_schema.h"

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

#define PURSUIT_GAME_COLUMNS                                                         \
  "SELECT id,code,status,created_by,created_by_name,created_at,started_at,ended_at," \
  "parameters,reveal_time,max_game_time,radius,max_players,head_start,center_lat,"   \
  "center_long,center_x,center_y,winner_team,winner_player,following_game_id FROM games"
#define PURSUIT_PLAYER_COLUMNS                                                          \
  "SELECT game_id,player_id,player_name,color_index,join_order,is_outlaw,joined_at,"    \
  "reported_at,x,y,latitude,longitude,speed,direction,speed_dir_calc_time,speed_dir_x," \
  "speed_dir_y,out_of_bounds_since,dead_at,trace_length FROM players"
#define PURSUIT_ITEM_COLUMNS                                                                   \
  "SELECT item_id,game_id,owner_id,item_type,due_at,activated_at,latitude,longitude,x,y FROM " \
  "items"

const PgStatement kFindGame{"find_game", PURSUIT_GAME_COLUMNS " WHERE id=$1"};
const PgStatement kLockGame{"lock_game", PURSUIT_GAME_COLUMNS " WHERE id=$1 FOR UPDATE"};
const PgStatement kFindGameByCode{"find_game_by_code",
                                  PURSUIT_GAME_COLUMNS " WHERE code=$1 AND status<2"};
const PgStatement kInsertGame{
    "insert_game",
    "INSERT INTO games(id,code,status,created_by,created_by_name,created_at,started_at,"
    "ended_at,parameters,reveal_time,max_game_time,radius,max_players,head_start,"
    "center_lat,center_long,center_x,center_y,winner_team,winner_player,following_game_id)"
    " VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16,$17,$18,$19,$20,$21)"};
const PgStatement kUpdateGame{
    "update_game",
    "UPDATE games SET status=$1,started_at=$2,ended_at=$3,winner_team=$4,winner_player=$5,"
    "following_game_id=$6 WHERE id=$7"};
// Creations by one creator wait for each other from here to their commit, so each counts the
// others' games (the key is a hash: two creators that share one wait for each other too).
const PgStatement kLockCreator{"lock_creator",
                               "SELECT pg_advisory_xact_lock(7347053, hashtext($1))"};
const PgStatement kCountGamesCreated{
    "count_games_created", "SELECT count(*) FROM games WHERE created_by=$1 AND created_at>=$2"};
const PgStatement kCountGames{"count_games", kCountGamesSql};
const PgStatement kListLobbyGames{
    "list_lobby_games", PURSUIT_GAME_COLUMNS
    " WHERE status=0 AND center_x BETWEEN $1 AND $2 AND center_y BETWEEN $3 AND $4"
    " AND created_at>=$5 ORDER BY created_at, id"};
const PgStatement kListPlayAreas{"list_play_areas",
                                 "SELECT center_lat, center_long, radius FROM games"
                                 " WHERE status=1 OR (status=0 AND created_at>=$1)"};

const PgStatement kListPlayers{"list_players",
                               PURSUIT_PLAYER_COLUMNS " WHERE game_id=$1 ORDER BY join_order"};
const PgStatement kFindPlayer{"find_player",
                              PURSUIT_PLAYER_COLUMNS " WHERE game_id=$1 AND player_id=$2"};
const PgStatement kNextJoinOrder{"next_join_order", "SELECT nextval('join_order_seq')"};
const PgStatement kInsertPlayer{
    "insert_player",
    "INSERT INTO players(game_id,player_id,player_name,color_index,join_order,is_outlaw,"
    "joined_at,reported_at,x,y,latitude,longitude,speed,direction,speed_dir_calc_time,"
    "speed_dir_x,speed_dir_y,out_of_bounds_since,dead_at,trace_length)"
    " VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16,$17,$18,$19,$20)"};
const PgStatement kUpdatePlayer{
    "update_player",
    "UPDATE players SET color_index=$1,is_outlaw=$2,joined_at=$3,reported_at=$4,x=$5,y=$6,"
    "latitude=$7,longitude=$8,speed=$9,direction=$10,speed_dir_calc_time=$11,speed_dir_x=$12,"
    "speed_dir_y=$13,out_of_bounds_since=$14,dead_at=$15,trace_length=$16"
    " WHERE game_id=$17 AND player_id=$18"};
const PgStatement kDeletePlayer{"delete_player",
                                "DELETE FROM players WHERE game_id=$1 AND player_id=$2"};
const PgStatement kLatestJoinedGame{
    "latest_joined_game",
    "SELECT game_id FROM players WHERE player_id=$1 ORDER BY join_order DESC LIMIT 1"};

const PgStatement kAppendTrace{
    "append_trace",
    "INSERT INTO trace_points(game_id,player_id,x,y,latitude,longitude,time)"
    " VALUES($1,$2,$3,$4,$5,$6,$7)"};
const PgStatement kListTrace{
    "list_trace",
    "SELECT x,y,latitude,longitude,time FROM trace_points WHERE game_id=$1 AND player_id=$2"
    " ORDER BY time, seq"};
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

const PgStatement kInsertItem{
    "insert_item",
    "INSERT INTO items(item_id,game_id,owner_id,item_type,due_at,activated_at,latitude,"
    "longitude,x,y) VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10)"};
const PgStatement kListItems{"list_items",
                             PURSUIT_ITEM_COLUMNS " WHERE game_id=$1 ORDER BY due_at, item_id"};
const PgStatement kListActivatedItems{
    "list_activated_items",
    PURSUIT_ITEM_COLUMNS " WHERE game_id=$1 AND activated_at IS NOT NULL ORDER BY due_at, item_id"};
const PgStatement kFindItem{"find_item", PURSUIT_ITEM_COLUMNS " WHERE item_id=$1"};
const PgStatement kUpdateItem{
    "update_item",
    "UPDATE items SET activated_at=$1,latitude=$2,longitude=$3,x=$4,y=$5 WHERE item_id=$6"};

const PgStatement kInsertPing{"insert_ping",
                              "INSERT INTO pings(ping_id,game_id,player_id,ping_type,x,y,created)"
                              " VALUES($1,$2,$3,$4,$5,$6,$7)"};
const PgStatement kListPings{"list_pings",
                             "SELECT ping_id,game_id,player_id,ping_type,x,y,created FROM pings"
                             " WHERE game_id=$1 AND created>=$2 ORDER BY created, ping_id"};

const PgStatement kGetStats{
    "get_stats",
    "SELECT played_bounty_hunter,played_outlaw,won_bounty_hunter,won_outlaw,meters_traveled"
    " FROM stats WHERE player_id=$1"};
const PgStatement kAddStats{
    "add_stats",
    "INSERT INTO stats AS s(player_id,played_bounty_hunter,played_outlaw,won_bounty_hunter,"
    "won_outlaw,meters_traveled) VALUES($1,$2,$3,$4,$5,$6) ON CONFLICT(player_id) DO UPDATE SET"
    " played_bounty_hunter=s.played_bounty_hunter+excluded.played_bounty_hunter,"
    " played_outlaw=s.played_outlaw+excluded.played_outlaw,"
    " won_bounty_hunter=s.won_bounty_hunter+excluded.won_bounty_hunter,"
    " won_outlaw=s.won_outlaw+excluded.won_outlaw,"
    " meters_traveled=s.meters_traveled+excluded.meters_traveled"};

const PgStatement kHealth{"health", "SELECT 1"};

#undef PURSUIT_GAME_COLUMNS
#undef PURSUIT_PLAYER_COLUMNS
#undef PURSUIT_ITEM_COLUMNS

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
PgParam P(bool value) {
  return std::string(value ? "t" : "f");
}
PgParam P(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}
PgParam P(UtcInstant value) {
  return P(static_cast<std::int64_t>(value.time_since_epoch().count()));
}
PgParam P(const std::optional<UtcInstant>& value) {
  return value ? P(*value) : std::nullopt;
}
PgParam P(GameStatus status) {
  return P(static_cast<std::int32_t>(status));
}

// Reads the columns of one row left to right.
class Row {
 public:
  Row(const PgResult& result, int row) : r_(result), row_(row) {}
  std::string Text() { return r_.Text(row_, next_++); }
  double Real() { return r_.Double(row_, next_++); }
  std::int64_t Int() { return r_.Int(row_, next_++); }
  std::int32_t Int32() { return static_cast<std::int32_t>(Int()); }
  bool Bool() { return r_.Bool(row_, next_++); }
  UtcInstant Time() { return UtcInstant(std::chrono::microseconds(Int())); }
  std::optional<UtcInstant> OptionalTime() {
    if (r_.IsNull(row_, next_)) {
      ++next_;
      return std::nullopt;
    }
    return Time();
  }

 private:
  const PgResult& r_;
  int row_;
  int next_ = 0;
};

GameRow ReadGame(Row r) {
  GameRow g;
  g.id = r.Text();
  g.code = r.Text();
  g.status = static_cast<GameStatus>(r.Int32());
  g.createdBy = r.Text();
  g.createdByName = r.Text();
  g.createdAt = r.Time();
  g.startedAt = r.OptionalTime();
  g.endedAt = r.OptionalTime();
  g.parameters = r.Text();
  g.settings.revealTime = r.Real();
  g.settings.maxGameTime = r.Real();
  g.settings.radius = r.Int32();
  g.settings.maxPlayers = r.Int32();
  g.settings.headStart = r.Int32();
  g.settings.centerLat = r.Real();
  g.settings.centerLong = r.Real();
  g.settings.centerX = r.Real();
  g.settings.centerY = r.Real();
  g.winnerTeam = r.Text();
  g.winnerPlayer = r.Text();
  g.followingGameId = r.Text();
  return g;
}

PlayerRow ReadPlayer(Row r) {
  PlayerRow p;
  p.gameId = r.Text();
  p.playerId = r.Text();
  p.playerName = r.Text();
  p.colorIndex = r.Int32();
  p.joinOrder = r.Int();
  p.isOutlaw = r.Bool();
  p.joinedAt = r.Time();
  p.reportedAt = r.OptionalTime();
  p.x = r.Real();
  p.y = r.Real();
  p.latitude = r.Real();
  p.longitude = r.Real();
  p.speed = r.Real();
  p.direction = r.Real();
  p.speedDirCalcTime = r.OptionalTime();
  p.speedDirX = r.Real();
  p.speedDirY = r.Real();
  p.outOfBoundsSince = r.OptionalTime();
  p.deadAt = r.OptionalTime();
  p.traceLength = r.Real();
  return p;
}

ItemRow ReadItem(Row r) {
  ItemRow i;
  i.itemId = r.Text();
  i.gameId = r.Text();
  i.ownerId = r.Text();
  i.itemType = r.Int32();
  i.dueAt = r.Time();
  i.activatedAt = r.OptionalTime();
  i.latitude = r.Real();
  i.longitude = r.Real();
  i.x = r.Real();
  i.y = r.Real();
  return i;
}

template <typename Record, typename Read>
std::vector<Record> All(const PgResult& result, Read read) {
  std::vector<Record> rows;
  rows.reserve(static_cast<std::size_t>(result.Rows()));
  for (int i = 0; i < result.Rows(); ++i)
    rows.push_back(read(Row(result, i)));
  return rows;
}

template <typename Record, typename Read>
std::optional<Record> First(const PgResult& result, Read read) {
  if (result.Rows() == 0)
    return std::nullopt;
  return read(Row(result, 0));
}

std::vector<PgParam> PlayerState(const PlayerRow& p) {
  return {P(p.reportedAt),
          P(p.x),
          P(p.y),
          P(p.latitude),
          P(p.longitude),
          P(p.speed),
          P(p.direction),
          P(p.speedDirCalcTime),
          P(p.speedDirX),
          P(p.speedDirY),
          P(p.outOfBoundsSince),
          P(p.deadAt),
          P(p.traceLength)};
}

class PgTransaction final : public StoreTransaction {
 public:
  explicit PgTransaction(PgConnection& conn) : c_(conn) {}

  std::optional<GameRow> FindGame(std::string_view gameId) override {
    return First<GameRow>(c_.Run(kFindGame, {P(gameId)}), ReadGame);
  }
  std::optional<GameRow> LockGame(std::string_view gameId) override {
    return First<GameRow>(c_.Run(kLockGame, {P(gameId)}), ReadGame);
  }
  std::optional<GameRow> FindUnfinishedGameByCode(std::string_view code) override {
    return First<GameRow>(c_.Run(kFindGameByCode, {P(code)}), ReadGame);
  }
  void InsertGame(const GameRow& g) override {
    const GameSettings& s = g.settings;
    try {
      c_.Run(kInsertGame, {P(g.id),         P(g.code),          P(g.status),
                           P(g.createdBy),  P(g.createdByName), P(g.createdAt),
                           P(g.startedAt),  P(g.endedAt),       P(g.parameters),
                           P(s.revealTime), P(s.maxGameTime),   P(s.radius),
                           P(s.maxPlayers), P(s.headStart),     P(s.centerLat),
                           P(s.centerLong), P(s.centerX),       P(s.centerY),
                           P(g.winnerTeam), P(g.winnerPlayer),  P(g.followingGameId)});
    } catch (const PgError& e) {
      // Another creation took the same code after this one found it free: a lost race, run
      // again with a new code.
      if (e.UniqueViolation() && e.constraint() == "games_unfinished_code")
        throw PgError(e.what(), "40001");
      throw;
    }
  }
  void UpdateGame(const GameRow& g) override {
    c_.Run(kUpdateGame, {P(g.status), P(g.startedAt), P(g.endedAt), P(g.winnerTeam),
                         P(g.winnerPlayer), P(g.followingGameId), P(g.id)});
  }
  int CountGamesCreatedSince(std::string_view createdBy, UtcInstant since) override {
    c_.Run(kLockCreator, {P(createdBy)});
    return static_cast<int>(c_.Run(kCountGamesCreated, {P(createdBy), P(since)}).Int(0, 0));
  }
  GameCounts CountGames() override {
    const auto r = c_.Run(kCountGames, {});
    return {r.Int(0, 0), r.Int(0, 1), r.Int(0, 2)};
  }
  std::vector<GameRow> ListLobbyGamesIn(const PlaneBox& box, UtcInstant createdSince) override {
    return All<GameRow>(c_.Run(kListLobbyGames, {P(box.minX), P(box.maxX), P(box.minY), P(box.maxY),
                                                 P(createdSince)}),
                        ReadGame);
  }
  std::vector<PlayArea> ListPlayAreas(UtcInstant lobbySince) override {
    return All<PlayArea>(c_.Run(kListPlayAreas, {P(lobbySince)}), [](Row r) {
      return PlayArea{r.Real(), r.Real(), r.Real()};  // braces: read left to right
    });
  }

  std::vector<PlayerRow> ListPlayers(std::string_view gameId) override {
    return All<PlayerRow>(c_.Run(kListPlayers, {P(gameId)}), ReadPlayer);
  }
  std::optional<PlayerRow> FindPlayer(std::string_view gameId, std::string_view playerId) override {
    return First<PlayerRow>(c_.Run(kFindPlayer, {P(gameId), P(playerId)}), ReadPlayer);
  }
  std::int64_t NextJoinOrder() override { return c_.Run(kNextJoinOrder).Int(0, 0); }
  void InsertPlayer(const PlayerRow& p) override {
    std::vector<PgParam> params = {P(p.gameId),    P(p.playerId), P(p.playerName), P(p.colorIndex),
                                   P(p.joinOrder), P(p.isOutlaw), P(p.joinedAt)};
    for (PgParam& v : PlayerState(p))
      params.push_back(std::move(v));
    c_.Run(kInsertPlayer, params);
  }
  void UpdatePlayer(const PlayerRow& p) override {
    std::vector<PgParam> params = {P(p.colorIndex), P(p.isOutlaw), P(p.joinedAt)};
    for (PgParam& v : PlayerState(p))
      params.push_back(std::move(v));
    params.push_back(P(p.gameId));
    params.push_back(P(p.playerId));
    c_.Run(kUpdatePlayer, params);
  }
  void DeletePlayer(std::string_view gameId, std::string_view playerId) override {
    c_.Run(kDeletePlayer, {P(gameId), P(playerId)});
  }
  std::optional<std::string> LatestJoinedGame(std::string_view playerId) override {
    PgResult r = c_.Run(kLatestJoinedGame, {P(playerId)});
    if (r.Rows() == 0)
      return std::nullopt;
    return r.Text(0, 0);
  }

  void AppendTracePoint(std::string_view gameId, std::string_view playerId,
                        const TracePoint& p) override {
    c_.Run(kAppendTrace,
           {P(gameId), P(playerId), P(p.x), P(p.y), P(p.latitude), P(p.longitude), P(p.time)});
  }
  std::vector<TracePoint> ListTrace(std::string_view gameId, std::string_view playerId) override {
    return All<TracePoint>(c_.Run(kListTrace, {P(gameId), P(playerId)}), [](Row r) {
      TracePoint t;
      t.x = r.Real();
      t.y = r.Real();
      t.latitude = r.Real();
      t.longitude = r.Real();
      t.time = r.Time();
      return t;
    });
  }
  std::int64_t DeleteGames(UtcInstant endedBefore, UtcInstant lobbiesCreatedBefore) override {
    c_.Run(kLockOldGames, {P(endedBefore), P(lobbiesCreatedBefore)});
    return c_.Run(kDeleteGames, {P(endedBefore), P(lobbiesCreatedBefore)}).Affected();
  }

  void InsertItem(const ItemRow& i) override {
    c_.Run(kInsertItem, {P(i.itemId), P(i.gameId), P(i.ownerId), P(i.itemType), P(i.dueAt),
                         P(i.activatedAt), P(i.latitude), P(i.longitude), P(i.x), P(i.y)});
  }
  std::vector<ItemRow> ListItems(std::string_view gameId) override {
    return All<ItemRow>(c_.Run(kListItems, {P(gameId)}), ReadItem);
  }
  std::vector<ItemRow> ListActivatedItems(std::string_view gameId) override {
    return All<ItemRow>(c_.Run(kListActivatedItems, {P(gameId)}), ReadItem);
  }
  std::optional<ItemRow> FindItem(std::string_view itemId) override {
    return First<ItemRow>(c_.Run(kFindItem, {P(itemId)}), ReadItem);
  }
  void UpdateItem(const ItemRow& i) override {
    c_.Run(kUpdateItem,
           {P(i.activatedAt), P(i.latitude), P(i.longitude), P(i.x), P(i.y), P(i.itemId)});
  }

  void InsertPing(const PingRow& p) override {
    c_.Run(kInsertPing,
           {P(p.pingId), P(p.gameId), P(p.playerId), P(p.pingType), P(p.x), P(p.y), P(p.created)});
  }
  std::vector<PingRow> ListPingsSince(std::string_view gameId, UtcInstant since) override {
    return All<PingRow>(c_.Run(kListPings, {P(gameId), P(since)}), [](Row r) {
      PingRow p;
      p.pingId = r.Text();
      p.gameId = r.Text();
      p.playerId = r.Text();
      p.pingType = r.Int32();
      p.x = r.Real();
      p.y = r.Real();
      p.created = r.Time();
      return p;
    });
  }

  StatsRow GetStats(std::string_view playerId) override {
    PgResult r = c_.Run(kGetStats, {P(playerId)});
    if (r.Rows() == 0)
      return {};
    Row row(r, 0);
    StatsRow s;
    s.playedBountyHunter = row.Int32();
    s.playedOutlaw = row.Int32();
    s.wonBountyHunter = row.Int32();
    s.wonOutlaw = row.Int32();
    s.metersTraveled = row.Real();
    return s;
  }
  void AddStats(std::string_view playerId, const StatsRow& d) override {
    c_.Run(kAddStats, {P(playerId), P(d.playedBountyHunter), P(d.playedOutlaw),
                       P(d.wonBountyHunter), P(d.wonOutlaw), P(d.metersTraveled)});
  }

 private:
  PgConnection& c_;
};

// A database failure reaches the rules as the store's own error.
template <typename F>
void AsStoreError(F&& f) {
  try {
    f();
  } catch (const PgError& e) {
    throw StoreError(e.what());
  }
}

}  // namespace

PgStore::PgStore(const std::string& url, std::size_t poolSize)
    : pool_([&] {
        try {
          return PgPool(url, poolSize);
        } catch (const PgError& e) {
          throw StoreError(e.what());
        }
      }()),
      // Half the pool: the other half is left to the read and write threads.
      groups_(pool_, pool_.size() / 2,
              [](PgConnection& conn) { return std::make_unique<PgTransaction>(conn); }) {
  AsStoreError([&] { MigratePgSchema(*pool_.Acquire(), kSchemaSteps); });
}

int PgStore::SchemaVersion() {
  return static_cast<int>(kSchemaSteps.size());
}

void PgStore::Read(const Work& work) {
  AsStoreError([&] {
    InTransaction(pool_, PgIsolation::Snapshot, [&](PgConnection& conn) {
      PgTransaction transaction(conn);
      work(transaction);
    });
  });
}

void PgStore::Write(const Work& work) {
  AsStoreError([&] {
    InTransaction(pool_, PgIsolation::ReadCommitted, [&](PgConnection& conn) {
      PgTransaction transaction(conn);
      work(transaction);
    });
  });
}

void PgStore::WriteAsync(Work work, Done done) {
  groups_.Add(std::string(), std::move(work), std::move(done));
}

void PgStore::WriteGameAsync(std::string gameId, Work work, Done done) {
  groups_.Add(std::move(gameId), std::move(work), std::move(done));
}

void PgStore::AwaitWrites() {
  groups_.AwaitIdle();
}

bool PgStore::Healthy() {
  try {
    pool_.Acquire(std::chrono::seconds(2))->Run(kHealth);
    return true;
  } catch (const PgError&) {
    return false;
  }
}

}  // namespace pursuit
