// The answers every phone of a game polls (the game state, the items, the pings), encoded once
// and shared by every poll of that game until they may differ: until a write changes what they
// are made of, or until a rule that depends on the time turns (answer_expiry.h). The eight
// phones of a game, three or four polls a second each, then cost one encoding between writes.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/game_service.h"

namespace pursuit {

class PolledAnswers {
 public:
  explicit PolledAnswers(GameService& service) : service_(service) {}

  using Bytes = std::shared_ptr<const std::string>;
  // The encoded answers as GameService's GetPlayerData (without paths), GetItems and GetPings
  // give them now; they throw as those do.
  Bytes PlayerData(const std::string& gameId);
  Bytes Items(const std::string& gameId);
  Bytes Pings(const std::string& gameId);

  static constexpr std::size_t kMaxGames = 8192;

 private:
  // An answer made from a state of the game: the bytes, the state and the instants between
  // which they hold.
  struct FromState {
    Bytes bytes;
    std::shared_ptr<const GameState> state;
    UtcInstant madeAt{};
    UtcInstant validUntil{};
  };
  // The pings' answer and the rows it was made from.
  struct FromPings {
    Bytes bytes;
    std::vector<PingRow> rows;
  };
  struct Game {
    FromState playerData, items;
    FromPings pings;
  };
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  // Polls of every network thread look games up at once; one lock each would be one queue.
  static constexpr std::size_t kShards = 16;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Game, IdHash, std::equal_to<>> games;
  };

  // The kept answer of `gameId` that `which` selects, copied out under the shard's lock; and
  // one kept in its place.
  template <class Kept>
  Kept Find(const std::string& gameId, Kept Game::*which);
  template <class Kept>
  void Keep(const std::string& gameId, Kept Game::*which, Kept kept);
  // The kept answer when it holds for `state` at `now`, otherwise one made and kept.
  template <class Same, class Encode, class ChangesAt>
  Bytes Answer(const std::string& gameId, FromState Game::*which,
               std::shared_ptr<const GameState> state, UtcInstant now, Same same, Encode encode,
               ChangesAt changesAt);

  GameService& service_;
  std::array<Shard, kShards> shards_;
};

}  // namespace pursuit
