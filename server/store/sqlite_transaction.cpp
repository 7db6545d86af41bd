/*
 * Runs the store's queries and updates on one connection, inside a transaction that Transact opens
 * and then commits or rolls back. The column lists of each table give both the SQL text and the
 * order in which a row's members are read or bound. Where written_ is set, lookups by game try the
 * kept rows before the file, and updates change or drop kept rows after their SQL has run;
 * PublishChanged then passes on the state of the changed games. A player's path is split between a
 * tail in the player's row and full chunks, each naming the one before it.
 */
#include "store/sqlite_transaction.h"

#include <utility>

#include "store/packed_path.h"
#include "store/table_columns.h"

namespace pursuit {
namespace {

// SQLite numbers plain question marks from left to right, so values must be bound in the order in
// which the SQL text names them.
constexpr Placeholders kMarks = Placeholders::kQuestionMarks;

// Reads a statement's columns left to right into a row's members.
class ColumnReader {
 public:
  // One reader serves one row: result columns count from 0, unlike parameters, which count from 1,
  // and each call moves one column on. The members must therefore be visited in the order of the
  // SELECT list.
  explicit ColumnReader(const SqliteStatement& s) : s_(s) {}
  void operator()(std::string& v) { v = s_.Text(next_++); }
  void operator()(double& v) { v = s_.Real(next_++); }
  void operator()(std::int64_t& v) { v = s_.Int(next_++); }
  void operator()(std::int32_t& v) { v = s_.Int32(next_++); }
  void operator()(bool& v) { v = s_.Int(next_++) != 0; }
  void operator()(GameStatus& v) { v = static_cast<GameStatus>(s_.Int32(next_++)); }
  void operator()(UtcInstant& v) { v = s_.Time(next_++); }
  void operator()(std::optional<UtcInstant>& v) { v = s_.OptionalTime(next_++); }

 private:
  const SqliteStatement& s_;
  int next_ = 0;
};

template <typename Table, typename Row>
Row Read(const SqliteStatement& s) {
  // A fresh reader for each row starts again at column 0.
  return ReadColumns<Table, Row>(ColumnReader(s));
}

// Binds a row's members as the next parameters.
struct ColumnBinder {
  SqliteStatement& s;
  template <typename T>
  void operator()(const T& value) {
    s.Bind(value);
  }
  // Being no template, this overload wins for a GameStatus, which is stored as its number and cast
  // back by ColumnReader.
  void operator()(GameStatus status) { s.Bind(static_cast<std::int32_t>(status)); }
};

// With `updatedOnly` the columns that an UPDATE does not set are skipped, to match the text from
// UpdateSql. The statement is returned so that the caller can go on to bind the keys of the WHERE
// clause.
template <typename Table, typename Row>
SqliteStatement& Bind(SqliteStatement& s, const Row& row, bool updatedOnly = false) {
  BindColumns<Table>(row, ColumnBinder{s}, updatedOnly);
  return s;
}

template <typename Table>
const std::string& Select() {
  // Built once per table on first use. Readers on several threads may arrive here together, and
  // C++ makes the initialisation of a local static safe for that.
  static const std::string sql = SelectColumnsSql<Table>();
  return sql;
}

// Steps once, so the statement stays on its row after the game has been read; Transact resets such
// statements before it ends the transaction.
std::optional<GameRow> OneGame(SqliteStatement& s) {
  if (!s.Step())
    return std::nullopt;
  return Read<GameColumns, GameRow>(s);
}

}  // namespace

SqliteTransaction::SqliteTransaction(const std::filesystem::path& file,
                                     const std::string& synchronous)
    : connection_(file, synchronous) {}

// The text must begin with ROLLBACK in capitals for the kept rows to be dropped; going back to a
// savepoint counts too. They are dropped before the command runs, so none outlive a rollback that
// throws.
void SqliteTransaction::Control(std::string_view sql) {
  // Rows kept from inside a transaction rolled back, even in part, may no longer be the file's.
  if (written_ && sql.starts_with("ROLLBACK"))
    written_->ForgetAll();
  connection_.Control(sql);
}

void SqliteTransaction::Transact(std::string_view begin, const Store::Work& work) {
  // Outside the try block: when BEGIN fails there is no transaction to roll back.
  Control(begin);
  try {
    work(*this);
    // A SELECT left on a row would keep its read snapshot open past COMMIT, so the statements used
    // are reset first.
    ResetUsed();
    Control("COMMIT");
  } catch (...) {
    ResetUsed();
    Control("ROLLBACK");
    throw;
  }
}

// Needs written_ to be set. A changed game without a complete kept state is withdrawn, so that
// readers go to the file instead of seeing an outdated state. The states replaced are collected
// for the caller, which decides when they are freed.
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
  // The caller gets a copy; its edits reach the kept row only through UpdateGame.
  if (written_)
    if (const GameRow* kept = written_->Game(gameId))
      return *kept;
  static const std::string sql = Select<GameColumns>() + " WHERE id=?";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  auto game = OneGame(s);
  // Only a game that was found is kept, so InsertGame has no remembered absence to correct.
  if (written_ && game)
    written_->KeepGame(*game);
  return game;
}
std::optional<GameRow> SqliteTransaction::LockGame(std::string_view gameId) {
  // The write transaction already holds the database's one write lock.
  return FindGame(gameId);
}
std::optional<GameRow> SqliteTransaction::FindUnfinishedGameByCode(std::string_view code) {
  // Matches status 0 and 1 but not 2. The search goes to the file, which already holds this
  // transaction's own updates, because they run their SQL before they touch the kept rows.
  static const std::string sql = Select<GameColumns>() + " WHERE code=? AND status<2";
  auto& s = connection_.Prepare(sql);
  s.Bind(code);
  return OneGame(s);
}
void SqliteTransaction::InsertGame(const GameRow& g) {
  static const std::string sql = InsertSql<GameColumns>(kMarks);
  Bind<GameColumns>(connection_.Prepare(sql), g).Run();
}
void SqliteTransaction::UpdateGame(const GameRow& g) {
  static const std::string sql = UpdateSql<GameColumns>(kMarks, {"id"});
  // The SET columns take the first marks and the id the last. The kept row follows only once the
  // statement has succeeded.
  Bind<GameColumns>(connection_.Prepare(sql), g, true).Bind(g.id).Run();
  if (written_)
    written_->UpdateGame(g);
}
int SqliteTransaction::CountGamesCreatedSince(std::string_view createdBy, UtcInstant since) {
  auto& s = connection_.Prepare("SELECT COUNT(*) FROM games WHERE created_by=? AND created_at>=?");
  // A COUNT without GROUP BY yields one row even when nothing matches, so the result of Step needs
  // no check.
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
      Select<GameColumns>() +
      " WHERE status=0 AND center_x BETWEEN ? AND ? AND center_y BETWEEN ? AND ?"
      " AND created_at>=? ORDER BY created_at, id";
  auto& s = connection_.Prepare(sql);
  // BETWEEN includes both ends, so a centre exactly on the box's edge is listed.
  s.Bind(box.minX).Bind(box.maxX).Bind(box.minY).Bind(box.maxY).Bind(createdSince);
  std::vector<GameRow> games;
  while (s.Step())
    games.push_back(Read<GameColumns, GameRow>(s));
  return games;
}

std::vector<PlayArea> SqliteTransaction::ListPlayAreas(UtcInstant lobbySince) {
  // Games with status 1 count whatever their age; those with status 0 only if created at
  // `lobbySince` or later.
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
  static const std::string sql = Select<PlayerColumns>() + " WHERE game_id=? ORDER BY join_order";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  std::vector<PlayerRow> players;
  while (s.Step())
    players.push_back(Read<PlayerColumns, PlayerRow>(s));
  if (written_)
    written_->KeepPlayers(gameId, players);
  return players;
}
std::shared_ptr<const std::vector<PlayerRow>> SqliteTransaction::SharedPlayers(
    std::string_view gameId) {
  if (!written_)
    return StoreTransaction::SharedPlayers(gameId);
  // The list must be kept before it can be shared, so a miss calls ListPlayers for that effect
  // alone and ignores the copy it returns.
  if (!written_->Players(gameId))
    ListPlayers(gameId);  // reads the file and keeps the list
  return written_->SharedPlayers(gameId);
}
std::optional<PlayerRow> SqliteTransaction::FindPlayer(std::string_view gameId,
                                                       std::string_view playerId) {
  if (written_)
    if (const auto* kept = written_->Players(gameId)) {
      // A kept list holds all the game's players, so a player missing from it is not in the game
      // and the file need not be asked.
      for (const PlayerRow& p : *kept)
        if (p.playerId == playerId)
          return p;
      return std::nullopt;
    }
  // The single row read here is not kept: as a list of one it would make the game's other players
  // look absent.
  static const std::string sql = Select<PlayerColumns>() + " WHERE game_id=? AND player_id=?";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId).Bind(playerId);
  if (!s.Step())
    return std::nullopt;
  return Read<PlayerColumns, PlayerRow>(s);
}
// Gives 1 for an empty table and 42 when the highest order is 41, counted across all games.
// Nothing is reserved: until the player is inserted, a second call returns the same number.
std::int64_t SqliteTransaction::NextJoinOrder() {
  auto& s = connection_.Prepare("SELECT COALESCE(MAX(join_order),0)+1 FROM players");
  s.Step();
  return s.Int(0);
}
void SqliteTransaction::InsertPlayer(const PlayerRow& p) {
  static const std::string sql = InsertSql<PlayerColumns>(kMarks);
  Bind<PlayerColumns>(connection_.Prepare(sql), p).Run();
  // The list is dropped rather than extended; the next ListPlayers reads it again in join order.
  if (written_)
    written_->ForgetPlayers(p.gameId);
}
void SqliteTransaction::UpdatePlayer(const PlayerRow& p) {
  // The join order, which never changes, finds the row by the table's own key in one descent
  // instead of two through the index of player ids.
  static const std::string sql =
      UpdateSql<PlayerColumns>(kMarks, {"game_id", "join_order", "player_id"});
  Bind<PlayerColumns>(connection_.Prepare(sql), p, true)
      .Bind(p.gameId)
      .Bind(p.joinOrder)
      .Bind(p.playerId)
      .Run();
  if (written_)
    written_->UpdatePlayer(p);
}
void SqliteTransaction::UpdatePlayerWithPoint(const PlayerRow& p, const TracePoint& point) {
  // Comes before the UPDATE because it may insert a chunk, whose new id the row must then name. It
  // throws if the player is not in the game.
  const StoredPath path = PathWithPoint(p.gameId, p.playerId, point);
  // The path's columns are in the same row: one update instead of two.
  static const std::string sql =
      UpdateSql<PlayerColumns>(kMarks, {}) +
      ",path_tail=?,path_chunk=? WHERE game_id=? AND join_order=? AND player_id=?";
  Bind<PlayerColumns>(connection_.Prepare(sql), p, true)
      .BindBlob(path.tail)
      .Bind(path.newestChunk)
      .Bind(p.gameId)
      .Bind(p.joinOrder)
      .Bind(p.playerId)
      .Run();
  if (written_) {
    written_->UpdatePlayer(p);
    written_->KeepPath(p.gameId, p.playerId, path);
  }
}
void SqliteTransaction::DeletePlayer(std::string_view gameId, std::string_view playerId) {
  // The chunks go first: the player's row holds the id that leads to them, and once it is deleted
  // nothing would.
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
  // Join orders grow with each insert, so the highest one marks the game joined last.
  auto& s = connection_.Prepare(
      "SELECT game_id FROM players WHERE player_id=? ORDER BY join_order DESC LIMIT 1");
  s.Bind(playerId);
  if (!s.Step())
    return std::nullopt;
  return s.Text(0);
}

SqliteTransaction::StoredPath SqliteTransaction::PathWithPoint(std::string_view gameId,
                                                               std::string_view playerId,
                                                               const TracePoint& p) {
  // FindPath returns a copy, so the kept path stays as it was until the caller has written the row
  // and calls KeepPath.
  auto path = FindPath(gameId, playerId);
  if (!path)
    throw StoreError("a path point for a player not in the game");
  AppendPackedPoint(path->tail, p);
  // A full tail moves into a chunk of its own. If the newest chunk is 7 and the insert gets id 12,
  // chunk 12 names 7 as its previous, the path now names 12, and the tail starts empty. A player's
  // first chunk has NULL as its previous.
  if (path->tail.size() >= kPointsPerChunk * kPackedPointBytes) {
    connection_.Prepare("INSERT INTO path_chunks(previous,points) VALUES(?,?)")
        .Bind(path->newestChunk)
        .BindBlob(path->tail)
        .Run();
    // Read straight after the insert, as another insert on this connection would change it.
    path->newestChunk = connection_.LastInsertRowid();
    path->tail.clear();
  }
  return std::move(*path);
}
void SqliteTransaction::AppendTracePoint(std::string_view gameId, std::string_view playerId,
                                         const TracePoint& p) {
  StorePath(gameId, playerId, PathWithPoint(gameId, playerId, p));
}
std::vector<TracePoint> SqliteTransaction::ListTrace(std::string_view gameId,
                                                     std::string_view playerId) {
  const auto path = FindPath(gameId, playerId);
  if (!path)
    return {};
  // The same statement serves each chunk in turn, so the points and the previous id are copied out
  // before the next one is read. A missing chunk throws rather than returning a path with a gap.
  return AssemblePath(path->tail, path->newestChunk, [this](std::int64_t id) {
    auto& s = connection_.Prepare(kReadPathChunkSql);
    s.Bind(id);
    if (!s.Step())
      throw StoreError("a stored path names a chunk that is not there");
    return PathChunk{s.Blob(0), s.OptionalInt(1)};
  });
}
std::int64_t SqliteTransaction::DeleteGames(UtcInstant endedBefore,
                                            UtcInstant lobbiesCreatedBefore) {
  // A game that has started but not ended meets neither condition, however old it is.
  auto& s = connection_.Prepare(
      "SELECT id FROM games WHERE (ended_at IS NOT NULL AND ended_at<?)"
      " OR (started_at IS NULL AND created_at<?)");
  s.Bind(endedBefore).Bind(lobbiesCreatedBefore);
  std::vector<std::string> games;
  // The ids are collected before anything is deleted, since SQLite leaves it undefined whether a
  // running SELECT sees changes made to its own table.
  while (s.Step())
    games.push_back(s.Text(0));
  for (const std::string& id : games) {
    // The players' rows hold the ids of their newest chunks, so these are read and the chunks
    // deleted before the rows go.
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
  static const std::string sql = InsertSql<ItemColumns>(kMarks);
  Bind<ItemColumns>(connection_.Prepare(sql), i).Run();
  // A new item may belong in the middle of the list, which is ordered by due time, so the next
  // ListItems reads it again.
  if (written_)
    written_->ForgetItems(i.gameId);
}
std::vector<ItemRow> SqliteTransaction::ListItems(std::string_view gameId) {
  if (written_)
    if (const auto* kept = written_->Items(gameId))
      return *kept;
  static const std::string sql =
      Select<ItemColumns>() + " WHERE game_id=? ORDER BY due_at, item_id";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  std::vector<ItemRow> items;
  while (s.Step())
    items.push_back(Read<ItemColumns, ItemRow>(s));
  if (written_)
    written_->KeepItems(gameId, items);
  return items;
}
std::vector<ItemRow> SqliteTransaction::ListActivatedItems(std::string_view gameId) {
  if (written_) {
    std::vector<ItemRow> activated;
    // ListItems returns a copy, so moving items out of it leaves the kept list whole. Its order is
    // that of the query below, so both branches give the same result.
    for (ItemRow& item : ListItems(gameId))
      if (item.activatedAt)
        activated.push_back(std::move(item));
    return activated;
  }
  static const std::string sql = Select<ItemColumns>() +
                                 " WHERE game_id=? AND activated_at IS NOT NULL"
                                 " ORDER BY due_at, item_id";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId);
  std::vector<ItemRow> items;
  while (s.Step())
    items.push_back(Read<ItemColumns, ItemRow>(s));
  return items;
}
std::optional<ItemRow> SqliteTransaction::FindItem(std::string_view itemId) {
  // Kept items are looked up by game, and only the item's id is known here, so this asks the file.
  static const std::string sql = Select<ItemColumns>() + " WHERE item_id=?";
  auto& s = connection_.Prepare(sql);
  s.Bind(itemId);
  if (!s.Step())
    return std::nullopt;
  return Read<ItemColumns, ItemRow>(s);
}
void SqliteTransaction::UpdateItem(const ItemRow& i) {
  static const std::string sql = UpdateSql<ItemColumns>(kMarks, {"item_id", "game_id"});
  Bind<ItemColumns>(connection_.Prepare(sql), i, true).Bind(i.itemId).Bind(i.gameId).Run();
  if (written_)
    written_->UpdateItem(i);
}

void SqliteTransaction::InsertPing(const PingRow& p) {
  static const std::string sql = InsertSql<PingColumns>(kMarks);
  Bind<PingColumns>(connection_.Prepare(sql), p).Run();
}
std::vector<PingRow> SqliteTransaction::ListPingsSince(std::string_view gameId, UtcInstant since) {
  static const std::string sql =
      Select<PingColumns>() + " WHERE game_id=? AND created>=? ORDER BY created, ping_id";
  auto& s = connection_.Prepare(sql);
  s.Bind(gameId).Bind(since);
  std::vector<PingRow> pings;
  while (s.Step())
    pings.push_back(Read<PingColumns, PingRow>(s));
  return pings;
}

StatsRow SqliteTransaction::GetStats(std::string_view playerId) {
  static const std::string sql = Select<StatsColumns>() + " WHERE player_id=?";
  auto& s = connection_.Prepare(sql);
  s.Bind(playerId);
  // A player without a row gets a default StatsRow, not an error.
  if (!s.Step())
    return {};
  return Read<StatsColumns, StatsRow>(s);
}
void SqliteTransaction::AddStats(std::string_view playerId, const StatsRow& d) {
  static const std::string sql = AddStatsSql(kMarks);
  // The player's id takes the first mark, so it is bound before the columns of `d`.
  Bind<StatsColumns>(connection_.Prepare(sql).Bind(playerId), d).Run();
}

std::optional<SqliteTransaction::StoredPath> SqliteTransaction::FindPath(
    std::string_view gameId, std::string_view playerId) {
  if (written_)
    if (const StoredPath* kept = written_->PathOf(gameId, playerId))
      return *kept;
  auto& s = connection_.Prepare(
      "SELECT join_order,path_tail,path_chunk FROM players WHERE game_id=? AND player_id=?");
  s.Bind(gameId).Bind(playerId);
  // No row means no such player; a player without points still has a path, with an empty tail and
  // no chunk.
  if (!s.Step())
    return std::nullopt;
  // The join order is read along with the path so that StorePath can find the row by it without
  // the player's id.
  StoredPath path{s.Int(0), s.Blob(1), s.OptionalInt(2)};
  if (written_)
    written_->KeepPath(gameId, playerId, path);
  return path;
}
void SqliteTransaction::StorePath(std::string_view gameId, std::string_view playerId,
                                  const StoredPath& path) {
  connection_
      .Prepare("UPDATE players SET path_tail=?,path_chunk=? WHERE game_id=? AND join_order=?")
      .BindBlob(path.tail)
      .Bind(path.newestChunk)
      .Bind(gameId)
      .Bind(path.joinOrder)
      .Run();
  if (written_)
    written_->KeepPath(gameId, playerId, path);
}
// Deletes the chunk and every one before it; returns the bytes of points they held.
std::int64_t SqliteTransaction::DeleteChunks(std::optional<std::int64_t> newest) {
  std::int64_t bytes = 0;
  // Follows the chain from newest to oldest. A chunk that is not there ends the walk quietly,
  // whereas ListTrace throws for it.
  while (newest) {
    auto& s = connection_.Prepare(
        "DELETE FROM path_chunks WHERE chunk_id=? RETURNING previous,length(points)");
    s.Bind(*newest);
    if (!s.Step())
      break;
    // RETURNING hands back the link of the row being deleted. Both columns are read before Run
    // steps the statement to its end, as that step would invalidate them.
    const auto previous = s.OptionalInt(0);
    bytes += s.Int(1);
    s.Run();
    newest = ChunkBefore(*newest, previous);
  }
  return bytes;
}

}  // namespace pursuit
