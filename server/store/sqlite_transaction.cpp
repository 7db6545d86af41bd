#include "store/sqlite_transaction.h"

#include <utility>

#include "store/packed_path.h"

namespace pursuit {
namespace {

constexpr const char* kGameColumns =
    "SELECT id,code,status,created_by,created_by_name,created_at,started_at,ended_at,"
    "parameters,reveal_time,max_game_time,radius,max_players,head_start,center_lat,"
    "center_long,center_x,center_y,winner_team,winner_player,following_game_id FROM games";
constexpr const char* kPlayerColumns =
    "SELECT game_id,player_id,player_name,color_index,join_order,is_outlaw,joined_at,"
    "reported_at,x,y,latitude,longitude,speed,direction,speed_dir_calc_time,speed_dir_x,"
    "speed_dir_y,out_of_bounds_since,dead_at,trace_length FROM players";
constexpr const char* kItemColumns =
    "SELECT item_id,game_id,owner_id,item_type,due_at,activated_at,latitude,longitude,x,y"
    " FROM items";

SqliteStatement& BindPlayerState(SqliteStatement& s, const PlayerRow& p) {
  s.Bind(p.reportedAt).Bind(p.x).Bind(p.y).Bind(p.latitude).Bind(p.longitude).Bind(p.speed);
  s.Bind(p.direction).Bind(p.speedDirCalcTime).Bind(p.speedDirX).Bind(p.speedDirY);
  return s.Bind(p.outOfBoundsSince).Bind(p.deadAt).Bind(p.traceLength);
}
GameRow ReadGame(const SqliteStatement& s) {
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
PlayerRow ReadPlayer(const SqliteStatement& s) {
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
std::optional<GameRow> OneGame(SqliteStatement& s) {
  if (!s.Step())
    return std::nullopt;
  return ReadGame(s);
}
ItemRow ReadItem(const SqliteStatement& s) {
  return {s.Text(0),         s.Text(1), s.Text(2), s.Int32(3), s.Time(4),
          s.OptionalTime(5), s.Real(6), s.Real(7), s.Real(8),  s.Real(9)};
}

}  // namespace

SqliteTransaction::SqliteTransaction(const std::filesystem::path& file,
                                     const std::string& synchronous)
    : connection_(file, synchronous) {}

void SqliteTransaction::Control(std::string_view sql) {
  // Rows kept from inside a transaction rolled back, even in part, may no longer be the file's.
  if (written_ && sql.starts_with("ROLLBACK"))
    written_->ForgetAll();
  connection_.Control(sql);
}

void SqliteTransaction::Transact(std::string_view begin, const Store::Work& work) {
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

void SqliteTransaction::PublishChanged(PublishedGames& to,
                                       std::vector<std::shared_ptr<const GameState>>& replaced) {
  for (const std::string& id : written_->TakeChanged()) {
    if (auto state = written_->State(id)) {
      if (auto old = to.Publish(std::move(*state)))
        replaced.push_back(std::move(old));
    } else {
      to.Withdraw(id);
    }
  }
}

std::optional<GameRow> SqliteTransaction::FindGame(std::string_view gameId) {
  if (written_)
    if (const GameRow* kept = written_->Game(gameId))
      return *kept;
  static const std::string sql = std::string(kGameColumns) + " WHERE id=?";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  auto game = OneGame(s);
  if (written_ && game)
    written_->KeepGame(*game);
  return game;
}
std::optional<GameRow> SqliteTransaction::LockGame(std::string_view gameId) {
  // The write transaction already holds the database's one write lock.
  return FindGame(gameId);
}
std::optional<GameRow> SqliteTransaction::FindUnfinishedGameByCode(std::string_view code) {
  static const std::string sql = std::string(kGameColumns) + " WHERE code=? AND status<2";
  auto& s = connection_.Prepare(sql);
  s.Bind(code);
  return OneGame(s);
}
void SqliteTransaction::InsertGame(const GameRow& g) {
  auto& s = connection_.Prepare(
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
void SqliteTransaction::UpdateGame(const GameRow& g) {
  auto& s = connection_.Prepare(
      "UPDATE games SET status=?,started_at=?,ended_at=?,winner_team=?,winner_player=?,"
      "following_game_id=? WHERE id=?");
  s.Bind(static_cast<std::int32_t>(g.status)).Bind(g.startedAt).Bind(g.endedAt);
  s.Bind(g.winnerTeam).Bind(g.winnerPlayer).Bind(g.followingGameId).Bind(g.id).Run();
  if (written_)
    written_->UpdateGame(g);
}
int SqliteTransaction::CountGamesCreatedSince(std::string_view createdBy, UtcInstant since) {
  auto& s = connection_.Prepare("SELECT COUNT(*) FROM games WHERE created_by=? AND created_at>=?");
  s.Bind(createdBy).Bind(since).Step();
  return s.Int32(0);
}
GameCounts SqliteTransaction::CountGames() {
  auto& s = connection_.Prepare(kCountGamesSql);
  s.Step();
  return {s.Int(0), s.Int(1), s.Int(2)};
}
std::vector<GameRow> SqliteTransaction::ListLobbyGamesIn(const PlaneBox& box,
                                                         UtcInstant createdSince) {
  static const std::string sql =
      std::string(kGameColumns) +
      " WHERE status=0 AND center_x BETWEEN ? AND ? AND center_y BETWEEN ? AND ?"
      " AND created_at>=? ORDER BY created_at, id";
  auto& s = connection_.Prepare(sql);
  s.Bind(box.minX).Bind(box.maxX).Bind(box.minY).Bind(box.maxY).Bind(createdSince);
  std::vector<GameRow> games;
  while (s.Step())
    games.push_back(ReadGame(s));
  return games;
}

std::vector<PlayArea> SqliteTransaction::ListPlayAreas(UtcInstant lobbySince) {
  auto& s = connection_.Prepare(
      "SELECT center_lat, center_long, radius FROM games"
      " WHERE status=1 OR (status=0 AND created_at>=?)");
  s.Bind(lobbySince);
  std::vector<PlayArea> areas;
  while (s.Step())
    areas.push_back({s.Real(0), s.Real(1), s.Real(2)});
  return areas;
}

std::vector<PlayerRow> SqliteTransaction::ListPlayers(std::string_view gameId) {
  if (written_)
    if (const auto* kept = written_->Players(gameId))
      return *kept;
  static const std::string sql =
      std::string(kPlayerColumns) + " WHERE game_id=? ORDER BY join_order";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  std::vector<PlayerRow> players;
  while (s.Step())
    players.push_back(ReadPlayer(s));
  if (written_)
    written_->KeepPlayers(gameId, players);
  return players;
}
std::optional<PlayerRow> SqliteTransaction::FindPlayer(std::string_view gameId,
                                                       std::string_view playerId) {
  if (written_)
    if (const auto* kept = written_->Players(gameId)) {
      for (const PlayerRow& p : *kept)
        if (p.playerId == playerId)
          return p;
      return std::nullopt;
    }
  static const std::string sql = std::string(kPlayerColumns) + " WHERE game_id=? AND player_id=?";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId).Bind(playerId);
  if (!s.Step())
    return std::nullopt;
  return ReadPlayer(s);
}
std::int64_t SqliteTransaction::NextJoinOrder() {
  auto& s = connection_.Prepare("SELECT COALESCE(MAX(join_order),0)+1 FROM players");
  s.Step();
  return s.Int(0);
}
void SqliteTransaction::InsertPlayer(const PlayerRow& p) {
  auto& s = connection_.Prepare(
      "INSERT INTO players(game_id,player_id,player_name,color_index,join_order,is_outlaw,"
      "joined_at,reported_at,x,y,latitude,longitude,speed,direction,speed_dir_calc_time,"
      "speed_dir_x,speed_dir_y,out_of_bounds_since,dead_at,trace_length)"
      " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  s.Bind(p.gameId).Bind(p.playerId).Bind(p.playerName).Bind(p.colorIndex).Bind(p.joinOrder);
  BindPlayerState(s.Bind(p.isOutlaw).Bind(p.joinedAt), p).Run();
  if (written_)
    written_->ForgetPlayers(p.gameId);
}
void SqliteTransaction::UpdatePlayer(const PlayerRow& p) {
  auto& s = connection_.Prepare(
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
void SqliteTransaction::DeletePlayer(std::string_view gameId, std::string_view playerId) {
  if (auto path = FindPath(gameId, playerId))
    DeleteChunks(path->newestChunk);
  connection_.Prepare("DELETE FROM players WHERE game_id=? AND player_id=?")
      .Bind(gameId)
      .Bind(playerId)
      .Run();
  if (written_)
    written_->ForgetPlayers(gameId);
}
std::optional<std::string> SqliteTransaction::LatestJoinedGame(std::string_view playerId) {
  auto& s = connection_.Prepare(
      "SELECT game_id FROM players WHERE player_id=? ORDER BY join_order DESC LIMIT 1");
  s.Bind(playerId);
  if (!s.Step())
    return std::nullopt;
  return s.Text(0);
}

void SqliteTransaction::AppendTracePoint(std::string_view gameId, std::string_view playerId,
                                         const TracePoint& p) {
  auto path = FindPath(gameId, playerId);
  if (!path)
    throw StoreError("a path point for a player not in the game");
  AppendPackedPoint(path->tail, p);
  if (path->tail.size() >= kPointsPerChunk * kPackedPointBytes) {
    connection_.Prepare("INSERT INTO path_chunks(previous,points) VALUES(?,?)")
        .Bind(path->newestChunk)
        .BindBlob(path->tail)
        .Run();
    path->newestChunk = connection_.LastInsertRowid();
    path->tail.clear();
  }
  StorePath(gameId, *path);
}
std::vector<TracePoint> SqliteTransaction::ListTrace(std::string_view gameId,
                                                     std::string_view playerId) {
  const auto path = FindPath(gameId, playerId);
  if (!path)
    return {};
  return AssemblePath(path->tail, path->newestChunk, [this](std::int64_t id) {
    auto& s = connection_.Prepare("SELECT points,previous FROM path_chunks WHERE chunk_id=?");
    s.Bind(id);
    if (!s.Step())
      throw StoreError("a stored path names a chunk that is not there");
    return PathChunk{s.Blob(0), s.OptionalInt(1)};
  });
}
std::int64_t SqliteTransaction::DeleteGames(UtcInstant endedBefore,
                                            UtcInstant lobbiesCreatedBefore) {
  auto& s = connection_.Prepare(
      "SELECT id FROM games WHERE (ended_at IS NOT NULL AND ended_at<?)"
      " OR (started_at IS NULL AND created_at<?)");
  s.Bind(endedBefore).Bind(lobbiesCreatedBefore);
  std::vector<std::string> games;
  while (s.Step())
    games.push_back(s.Text(0));
  for (const std::string& id : games) {
    auto& chunks = connection_.Prepare("SELECT path_chunk FROM players WHERE game_id=?");
    chunks.Bind(id);
    std::vector<std::optional<std::int64_t>> newest;
    while (chunks.Step())
      newest.push_back(chunks.OptionalInt(0));
    for (const auto& chunk : newest)
      DeleteChunks(chunk);
    for (const char* sql :
         {"DELETE FROM players WHERE game_id=?", "DELETE FROM items WHERE game_id=?",
          "DELETE FROM pings WHERE game_id=?", "DELETE FROM games WHERE id=?"})
      connection_.Prepare(sql).Bind(id).Run();
    if (written_)
      written_->ForgetGame(id);
  }
  return static_cast<std::int64_t>(games.size());
}

void SqliteTransaction::InsertItem(const ItemRow& i) {
  connection_
      .Prepare(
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
std::vector<ItemRow> SqliteTransaction::ListItems(std::string_view gameId) {
  if (written_)
    if (const auto* kept = written_->Items(gameId))
      return *kept;
  static const std::string sql =
      std::string(kItemColumns) + " WHERE game_id=? ORDER BY due_at, item_id";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  std::vector<ItemRow> items;
  while (s.Step())
    items.push_back(ReadItem(s));
  if (written_)
    written_->KeepItems(gameId, items);
  return items;
}
std::vector<ItemRow> SqliteTransaction::ListActivatedItems(std::string_view gameId) {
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
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  std::vector<ItemRow> items;
  while (s.Step())
    items.push_back(ReadItem(s));
  return items;
}
std::optional<ItemRow> SqliteTransaction::FindItem(std::string_view itemId) {
  static const std::string sql = std::string(kItemColumns) + " WHERE item_id=?";
  auto& s = connection_.Prepare(sql);
  s.Bind(itemId);
  if (!s.Step())
    return std::nullopt;
  return ReadItem(s);
}
void SqliteTransaction::UpdateItem(const ItemRow& i) {
  connection_
      .Prepare(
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

void SqliteTransaction::InsertPing(const PingRow& p) {
  connection_
      .Prepare(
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
std::vector<PingRow> SqliteTransaction::ListPingsSince(std::string_view gameId, UtcInstant since) {
  auto& s = connection_.Prepare(
      "SELECT ping_id,game_id,player_id,ping_type,x,y,created FROM pings"
      " WHERE game_id=? AND created>=? ORDER BY created, ping_id");
  s.Bind(gameId).Bind(since);
  std::vector<PingRow> pings;
  while (s.Step())
    pings.push_back({s.Text(0), s.Text(1), s.Text(2), s.Int32(3), s.Real(4), s.Real(5), s.Time(6)});
  return pings;
}

StatsRow SqliteTransaction::GetStats(std::string_view playerId) {
  auto& s = connection_.Prepare(
      "SELECT played_bounty_hunter,played_outlaw,won_bounty_hunter,won_outlaw,"
      "meters_traveled FROM stats WHERE player_id=?");
  s.Bind(playerId);
  if (!s.Step())
    return {};
  return {s.Int32(0), s.Int32(1), s.Int32(2), s.Int32(3), s.Real(4)};
}
void SqliteTransaction::AddStats(std::string_view playerId, const StatsRow& d) {
  connection_
      .Prepare(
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

std::optional<SqliteTransaction::StoredPath> SqliteTransaction::FindPath(
    std::string_view gameId, std::string_view playerId) {
  auto& s = connection_.Prepare(
      "SELECT join_order,path_tail,path_chunk FROM players WHERE game_id=? AND player_id=?");
  s.Bind(gameId).Bind(playerId);
  if (!s.Step())
    return std::nullopt;
  return StoredPath{s.Int(0), s.Blob(1), s.OptionalInt(2)};
}
void SqliteTransaction::StorePath(std::string_view gameId, const StoredPath& path) {
  connection_
      .Prepare("UPDATE players SET path_tail=?,path_chunk=? WHERE game_id=? AND join_order=?")
      .BindBlob(path.tail)
      .Bind(path.newestChunk)
      .Bind(gameId)
      .Bind(path.joinOrder)
      .Run();
}
// Deletes the chunk and every one before it; returns the bytes of points they held.
std::int64_t SqliteTransaction::DeleteChunks(std::optional<std::int64_t> newest) {
  std::int64_t bytes = 0;
  while (newest) {
    auto& s = connection_.Prepare(
        "DELETE FROM path_chunks WHERE chunk_id=? RETURNING previous,length(points)");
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

}  // namespace pursuit
