// Every statement of the store's tables on one SQLite connection: the StoreTransaction that the
// rules' work runs on, reused for each transaction on that connection. The writer's also keeps
// the rows it read and wrote (WrittenRows) and hands the games it changed to the readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/published_games.h"
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "store/written_rows.h"

namespace pursuit {

class SqliteTransaction final : public StoreTransaction {
 public:
  SqliteTransaction(const std::filesystem::path& file, const std::string& synchronous);

  SqliteConnection& Connection() { return connection_; }
  // As SqliteConnection's, and a ROLLBACK forgets the rows kept.
  void Control(std::string_view sql);
  void ResetUsed() { connection_.ResetUsed(); }
  // Runs `work` between `begin` and COMMIT, or ROLLBACK when it throws.
  void Transact(std::string_view begin, const Store::Work& work);

  // For the one connection that writes: keeps the rows of the games it reads and writes.
  void KeepWrittenRows() { written_.emplace(); }
  // After a commit: hands the state of each game changed since the last call to the readers,
  // and the states they replace to `replaced`.
  void PublishChanged(PublishedGames& to, std::vector<std::shared_ptr<const GameState>>& replaced);

  std::optional<GameRow> FindGame(std::string_view gameId) override;
  std::optional<GameRow> LockGame(std::string_view gameId) override;
  std::optional<GameRow> FindUnfinishedGameByCode(std::string_view code) override;
  void InsertGame(const GameRow& g) override;
  void UpdateGame(const GameRow& g) override;
  int CountGamesCreatedSince(std::string_view createdBy, UtcInstant since) override;
  GameCounts CountGames() override;
  std::vector<GameRow> ListLobbyGamesIn(const PlaneBox& box, UtcInstant createdSince) override;
  std::vector<PlayArea> ListPlayAreas(UtcInstant lobbySince) override;

  std::vector<PlayerRow> ListPlayers(std::string_view gameId) override;
  std::shared_ptr<const std::vector<PlayerRow>> SharedPlayers(std::string_view gameId) override;
  std::optional<PlayerRow> FindPlayer(std::string_view gameId, std::string_view playerId) override;
  std::int64_t NextJoinOrder() override;
  void InsertPlayer(const PlayerRow& p) override;
  void UpdatePlayer(const PlayerRow& p) override;
  void DeletePlayer(std::string_view gameId, std::string_view playerId) override;
  std::optional<std::string> LatestJoinedGame(std::string_view playerId) override;

  void AppendTracePoint(std::string_view gameId, std::string_view playerId,
                        const TracePoint& p) override;
  std::vector<TracePoint> ListTrace(std::string_view gameId, std::string_view playerId) override;
  void UpdatePlayerWithPoint(const PlayerRow& p, const TracePoint& point) override;
  std::int64_t DeleteGames(UtcInstant endedBefore, UtcInstant lobbiesCreatedBefore) override;

  void InsertItem(const ItemRow& i) override;
  std::vector<ItemRow> ListItems(std::string_view gameId) override;
  std::vector<ItemRow> ListActivatedItems(std::string_view gameId) override;
  std::optional<ItemRow> FindItem(std::string_view itemId) override;
  void UpdateItem(const ItemRow& i) override;

  void InsertPing(const PingRow& p) override;
  std::vector<PingRow> ListPingsSince(std::string_view gameId, UtcInstant since) override;

  StatsRow GetStats(std::string_view playerId) override;
  void AddStats(std::string_view playerId, const StatsRow& d) override;

 private:
  using StoredPath = WrittenRows::Path;
  // The writer's from the rows it keeps.
  std::optional<StoredPath> FindPath(std::string_view gameId, std::string_view playerId);
  void StorePath(std::string_view gameId, std::string_view playerId, const StoredPath& path);
  // The player's path with the point added, its chunk written when full; the row not yet.
  StoredPath PathWithPoint(std::string_view gameId, std::string_view playerId, const TracePoint& p);
  // Deletes the chunk and every one before it; returns the bytes of points they held.
  std::int64_t DeleteChunks(std::optional<std::int64_t> newest);

  SqliteConnection connection_;
  std::optional<WrittenRows> written_;
};

}  // namespace pursuit
