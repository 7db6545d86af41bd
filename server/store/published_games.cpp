#include "store/published_games.h"

#include <utility>

namespace pursuit {

std::shared_ptr<const GameState> PublishedGames::Find(std::string_view gameId) const {
  const Shard& shard = ShardOf(gameId);
  std::lock_guard lock(shard.mutex);
  const auto it = shard.games.find(gameId);
  return it == shard.games.end() ? nullptr : it->second;
}

std::shared_ptr<const GameState> PublishedGames::Publish(GameState state) {
  auto published = std::make_shared<const GameState>(std::move(state));
  const std::string& id = published->game.id;
  Shard& shard = ShardOf(id);
  std::lock_guard lock(shard.mutex);
  const auto it = shard.games.find(id);
  if (it != shard.games.end()) {
    std::swap(it->second, published);
    return published;
  }
  // Games over stay until the shard is full; then all go at once, and the games in play come
  // back with their next write.
  if (shard.games.size() >= kMaxGames / kShards)
    shard.games.clear();
  shard.games.emplace(id, std::move(published));
  return nullptr;
}

void PublishedGames::Withdraw(std::string_view gameId) {
  Shard& shard = ShardOf(gameId);
  std::lock_guard lock(shard.mutex);
  if (const auto it = shard.games.find(gameId); it != shard.games.end())
    shard.games.erase(it);
}

}  // namespace pursuit
