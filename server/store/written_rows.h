// The rows of games that the one writer connection has read or written, kept as they now stand
// in the file, so that the next write of the same game need not read them again. Every position
// report reads its game, its players and their bombs; decoding those rows was a third of the
// writer's time, and the writer is what every write waits for. After each commit the writer
// hands the games it changed to the readers (PublishedGames).
//
// Only the writer's own connection may keep it: it is current because no one else writes the
// file (the store locks the file against a second server). Each write is applied as SQLite
// stores it, and a transaction rolled back, even in part, forgets every row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/store.h"

namespace pursuit {

class WrittenRows {
 public:
  // A player's path as the players' row holds it: the newest points packed, and the chunk of
  // the points before them.
  struct Path {
    std::int64_t joinOrder = 0;
    std::string tail;
    std::optional<std::int64_t> newestChunk;
  };

  // Null when not known.
  const GameRow* Game(std::string_view gameId) const;
  const std::vector<PlayerRow>* Players(std::string_view gameId) const;
  // The list itself, not a copy: a later write of a player copies it first, so what the holder
  // sees stays as it was.
  std::shared_ptr<const std::vector<PlayerRow>> SharedPlayers(std::string_view gameId) const;
  const Path* PathOf(std::string_view gameId, std::string_view playerId) const;
  const std::vector<ItemRow>* Items(std::string_view gameId) const;
  // The game with its players and items when all three are known.
  std::optional<GameState> State(std::string_view gameId) const;

  // What a read of the file just gave.
  void KeepGame(const GameRow& game);
  void KeepPlayers(std::string_view gameId, const std::vector<PlayerRow>& players);
  void KeepItems(std::string_view gameId, const std::vector<ItemRow>& items);
  // What a read of the file gave or a write stored.
  void KeepPath(std::string_view gameId, std::string_view playerId, const Path& path);

  // What an UPDATE of the file just wrote: the same columns, the same rows.
  void UpdateGame(const GameRow& game);
  void UpdatePlayer(const PlayerRow& player);
  void UpdateItem(const ItemRow& item);
  // After an insert or a delete: the list and the paths are read again next time.
  void ForgetPlayers(std::string_view gameId);
  void ForgetItems(std::string_view gameId);
  // After a rollback. The games changed stay listed for TakeChanged: what the rest of the
  // transaction commits of them must still be handed on.
  void ForgetAll() { games_.clear(); }
  // After the game's rows were deleted: handed on as gone.
  void ForgetGame(std::string_view gameId);

  // The ids of the games changed since the last call.
  std::vector<std::string> TakeChanged();

  // Enough for every game of tens of thousands of players; past it all is forgotten at once,
  // which costs one read of each game in play.
  static constexpr std::size_t kMaxGames = 8192;

 private:
  // Looks up by a view of the id, without making a string of it.
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  struct Rows {
    std::optional<GameRow> game;
    // Shared with the writes that read the list (SharedPlayers); null when not known.
    std::shared_ptr<std::vector<PlayerRow>> players;
    std::optional<std::vector<ItemRow>> items;
    // By player id. Every report adds a point: reading the row for it cost the writer more
    // than the report's own update of the row.
    std::unordered_map<std::string, Path, IdHash, std::equal_to<>> paths;
  };

  const Rows* Find(std::string_view gameId) const;
  Rows* Find(std::string_view gameId);
  Rows& Entry(std::string_view gameId);
  // Null when not known; marks the game changed either way.
  Rows* Changing(std::string_view gameId);

  std::unordered_map<std::string, Rows, IdHash, std::equal_to<>> games_;
  std::unordered_set<std::string, IdHash, std::equal_to<>> changed_;
};

}  // namespace pursuit
