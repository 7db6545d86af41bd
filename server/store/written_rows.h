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
#include <functional>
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
  // Null when not known.
  const GameRow* Game(std::string_view gameId) const;
  const std::vector<PlayerRow>* Players(std::string_view gameId) const;
  const std::vector<ItemRow>* Items(std::string_view gameId) const;
  // The game with its players and items when all three are known.
  std::optional<GameState> State(std::string_view gameId) const;

  // What a read of the file just gave.
  void KeepGame(const GameRow& game);
  void KeepPlayers(std::string_view gameId, const std::vector<PlayerRow>& players);
  void KeepItems(std::string_view gameId, const std::vector<ItemRow>& items);

  // What an UPDATE of the file just wrote: the same columns, the same rows.
  void UpdateGame(const GameRow& game);
  void UpdatePlayer(const PlayerRow& player);
  void UpdateItem(const ItemRow& item);
  // After an insert or a delete: the list is read again next time.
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
  struct Rows {
    std::optional<GameRow> game;
    std::optional<std::vector<PlayerRow>> players;
    std::optional<std::vector<ItemRow>> items;
  };
  // Looks up by a view of the id, without making a string of it.
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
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
