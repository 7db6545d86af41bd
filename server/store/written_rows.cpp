/*
 * Mirrors rows of the database in memory, game by game, with each part of a game known or unknown
 * on its own. The Keep methods fill in parts through Entry, which makes the game's entry when
 * there is none. The Update and Forget methods go through Changing instead, which notes the id for
 * TakeChanged and makes no entry, so a change to a game not held leaves only its id behind.
 * Nothing here takes a lock, so calls must come one at a time.
 */
#include "store/written_rows.h"

#include <utility>

#include "store/table_columns.h"

namespace pursuit {
namespace {

// SQLite keeps a real without a fraction as an integer, so -0.0 reads back as 0.0.
struct AsStored {
  // Adding positive zero turns -0.0 into 0.0 and leaves other numbers as they are.
  double operator()(double value) const { return value + 0.0; }
  template <typename T>
  const T& operator()(const T& value) const {
    return value;
  }
};

}  // namespace

const WrittenRows::Rows* WrittenRows::Find(std::string_view gameId) const {
  const auto it = games_.find(gameId);
  return it == games_.end() ? nullptr : &it->second;
}

WrittenRows::Rows* WrittenRows::Find(std::string_view gameId) {
  const auto it = games_.find(gameId);
  return it == games_.end() ? nullptr : &it->second;
}

WrittenRows::Rows& WrittenRows::Entry(std::string_view gameId) {
  if (Rows* rows = Find(gameId))
    return *rows;
  // Clearing drops every game's rows, so a pointer or reference got earlier from Game, Players,
  // Items or PathOf must not be used after a Keep call that may add a game. The ids in changed_
  // stay.
  if (games_.size() >= kMaxGames)
    games_.clear();
  return games_.emplace(std::string(gameId), Rows{}).first->second;
}

WrittenRows::Rows* WrittenRows::Changing(std::string_view gameId) {
  // Noted before the lookup, so a game whose rows are not held is still reported. Looking first
  // avoids making a string for an id already noted.
  if (!changed_.contains(gameId))
    changed_.emplace(gameId);
  return Find(gameId);
}

const GameRow* WrittenRows::Game(std::string_view gameId) const {
  const Rows* rows = Find(gameId);
  return rows && rows->game ? &*rows->game : nullptr;
}

const std::vector<PlayerRow>* WrittenRows::Players(std::string_view gameId) const {
  const Rows* rows = Find(gameId);
  return rows && rows->players ? &*rows->players : nullptr;
}

const std::vector<ItemRow>* WrittenRows::Items(std::string_view gameId) const {
  const Rows* rows = Find(gameId);
  return rows && rows->items ? &*rows->items : nullptr;
}

std::shared_ptr<const std::vector<PlayerRow>> WrittenRows::SharedPlayers(
    std::string_view gameId) const {
  const Rows* rows = Find(gameId);
  return rows ? rows->players : nullptr;
}

const WrittenRows::Path* WrittenRows::PathOf(std::string_view gameId,
                                             std::string_view playerId) const {
  const Rows* rows = Find(gameId);
  if (!rows)
    return nullptr;
  const auto it = rows->paths.find(playerId);
  return it == rows->paths.end() ? nullptr : &it->second;
}

std::optional<GameState> WrittenRows::State(std::string_view gameId) const {
  const Rows* rows = Find(gameId);
  if (!rows || !rows->game || !rows->players || !rows->items)
    return std::nullopt;
  // Copies all three parts, so the result stays valid whatever happens to the entry later.
  return GameState{*rows->game, *rows->players, *rows->items};
}

void WrittenRows::KeepGame(const GameRow& game) {
  Entry(game.id).game = game;
}

void WrittenRows::KeepPlayers(std::string_view gameId, const std::vector<PlayerRow>& players) {
  // A new list rather than an assignment into the old one, which a caller of SharedPlayers may
  // still hold.
  Entry(gameId).players = std::make_shared<std::vector<PlayerRow>>(players);
}

void WrittenRows::KeepItems(std::string_view gameId, const std::vector<ItemRow>& items) {
  Entry(gameId).items = items;
}

void WrittenRows::KeepPath(std::string_view gameId, std::string_view playerId, const Path& path) {
  auto& paths = Entry(gameId).paths;
  if (const auto it = paths.find(playerId); it != paths.end())
    it->second = path;
  else
    paths.emplace(std::string(playerId), path);
}

void WrittenRows::UpdateGame(const GameRow& game) {
  Rows* rows = Changing(game.id);
  if (!rows || !rows->game)
    return;
  CopyUpdatedColumns<GameColumns>(*rows->game, game, AsStored{});
}

void WrittenRows::UpdatePlayer(const PlayerRow& p) {
  Rows* rows = Changing(p.gameId);
  if (!rows || !rows->players)
    return;
  // A count above one means someone outside holds this list, so the change goes into a fresh copy.
  // With a count of one the row is changed in place, without copying the list.
  if (rows->players.use_count() > 1)
    rows->players = std::make_shared<std::vector<PlayerRow>>(*rows->players);
  for (PlayerRow& kept : *rows->players) {
    if (kept.joinOrder != p.joinOrder || kept.playerId != p.playerId)
      continue;
    CopyUpdatedColumns<PlayerColumns>(kept, p, AsStored{});
    return;
  }
}

void WrittenRows::UpdateItem(const ItemRow& i) {
  Rows* rows = Changing(i.gameId);
  if (!rows || !rows->items)
    return;
  for (ItemRow& kept : *rows->items) {
    if (kept.itemId != i.itemId)
      continue;
    CopyUpdatedColumns<ItemColumns>(kept, i, AsStored{});
    return;
  }
}

void WrittenRows::ForgetPlayers(std::string_view gameId) {
  if (Rows* rows = Changing(gameId)) {
    rows->players.reset();
    // Paths go with the players, since each holds its player's joinOrder and may belong to a row
    // now gone.
    rows->paths.clear();
  }
}

void WrittenRows::ForgetItems(std::string_view gameId) {
  if (Rows* rows = Changing(gameId))
    rows->items.reset();
}

void WrittenRows::ForgetGame(std::string_view gameId) {
  // Called for its mark alone; the erase below leaves changed_ untouched.
  Changing(gameId);
  if (const auto it = games_.find(gameId); it != games_.end())
    games_.erase(it);
}

std::vector<std::string> WrittenRows::TakeChanged() {
  std::vector<std::string> ids;
  ids.reserve(changed_.size());
  // The iterator steps on before its element is extracted, as extracting invalidates it. An
  // extracted node gives its id up for moving, which a set's own elements, being const, do not.
  // The set ends up empty, ready for the next round.
  for (auto it = changed_.begin(); it != changed_.end();)
    ids.push_back(std::move(changed_.extract(it++).value()));
  return ids;
}

}  // namespace pursuit
