// The state of each game as the writer's last commit of it left it, for readers on any thread:
// a poll of a game in play is answered from here instead of a read of the file. In WAL mode
// every commit makes each reader connection drop its page cache, so a read of a game was a
// dozen pages read again from the log, three times a second for every phone.
//
// Only the writer fills it, after a commit and before any of the commit's writes is answered,
// so a client always finds its own write here. A game the writer has not changed since the
// server started is not here; its readers read the file.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/store.h"

namespace pursuit {

class PublishedGames {
 public:
  // Null when not here.
  std::shared_ptr<const GameState> Find(std::string_view gameId) const;
  // Returns the state it replaces, if any, for the caller to let go of where it costs the
  // writer nothing.
  std::shared_ptr<const GameState> Publish(GameState state);
  void Withdraw(std::string_view gameId);

  static constexpr std::size_t kMaxGames = 8192;

 private:
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  // Readers on every network thread look games up at once; one lock each would be one queue.
  static constexpr std::size_t kShards = 16;
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const GameState>, IdHash, std::equal_to<>>
        games;
  };
  Shard& ShardOf(std::string_view gameId) { return shards_[IdHash{}(gameId) % kShards]; }
  const Shard& ShardOf(std::string_view gameId) const {
    return shards_[IdHash{}(gameId) % kShards];
  }

  std::array<Shard, kShards> shards_;
};

}  // namespace pursuit
