#include "rules/polled_answers.h"

#include <utility>

#include "protocol/wire_encoder.h"
#include "rules/answer_expiry.h"

namespace pursuit {

template <class Kept>
Kept PolledAnswers::Find(const std::string& gameId, Kept Game::*which) {
  Shard& shard = shards_[IdHash{}(gameId) % kShards];
  std::lock_guard lock(shard.mutex);
  const auto it = shard.games.find(gameId);
  return it == shard.games.end() ? Kept{} : it->second.*which;
}

template <class Kept>
void PolledAnswers::Keep(const std::string& gameId, Kept Game::*which, Kept kept) {
  Shard& shard = shards_[IdHash{}(gameId) % kShards];
  std::lock_guard lock(shard.mutex);
  auto it = shard.games.find(gameId);
  if (it == shard.games.end()) {
    // Games over stay until the shard is full; then all go at once, and the games in play come
    // back with their next poll.
    if (shard.games.size() >= kMaxGames / kShards)
      shard.games.clear();
    it = shard.games.emplace(gameId, Game{}).first;
  }
  // What it replaces goes after the lock: it may hold the last reference to a state.
  std::swap(it->second.*which, kept);
}

template <class Same, class Encode, class ChangesAt>
PolledAnswers::Bytes PolledAnswers::Answer(const std::string& gameId, FromState Game::*which,
                                           std::shared_ptr<const GameState> state, UtcInstant now,
                                           Same same, Encode encode, ChangesAt changesAt) {
  FromState kept = Find(gameId, which);
  if (kept.bytes && kept.madeAt <= now && now < kept.validUntil && same(*kept.state, *state))
    return kept.bytes;
  kept.bytes = std::make_shared<const std::string>(encode(*state));
  kept.madeAt = now;
  kept.validUntil = changesAt(*state, now, service_.rules());
  kept.state = std::move(state);
  Bytes bytes = kept.bytes;
  Keep(gameId, which, std::move(kept));
  return bytes;
}

// Two states give the same answer when they are the one state the store handed out (it keeps
// one per write), or when their rows are equal (a store that reads anew).
PolledAnswers::Bytes PolledAnswers::PlayerData(const std::string& gameId) {
  const UtcInstant now = service_.CurrentTime();
  return Answer(
      gameId, &Game::playerData, service_.Settled(gameId, now), now,
      [](const GameState& a, const GameState& b) {
        return &a == &b || (a.game == b.game && a.players == b.players);
      },
      [&](const GameState& s) { return EncodeAnswer(service_.PlayerDataOf(s, now)); },
      PlayerDataChangesAt);
}

PolledAnswers::Bytes PolledAnswers::Items(const std::string& gameId) {
  const UtcInstant now = service_.CurrentTime();
  return Answer(
      gameId, &Game::items, service_.Settled(gameId, now, true), now,
      [](const GameState& a, const GameState& b) { return &a == &b || a == b; },
      [&](const GameState& s) { return EncodeAnswer(service_.ItemsOf(s, now)); }, ItemsChangeAt);
}

PolledAnswers::Bytes PolledAnswers::Pings(const std::string& gameId) {
  // The rows are read on every poll (another server may have added one), and leave out the
  // pings past their lifetime already: the same rows give the same answer at any time.
  std::vector<PingRow> rows = service_.PingRowsOf(gameId, service_.CurrentTime());
  FromPings kept = Find(gameId, &Game::pings);
  if (kept.bytes && kept.rows == rows)
    return kept.bytes;
  kept.bytes = std::make_shared<const std::string>(EncodeAnswer(GameService::PingsOf(rows)));
  kept.rows = std::move(rows);
  Bytes bytes = kept.bytes;
  Keep(gameId, &Game::pings, std::move(kept));
  return bytes;
}

}  // namespace pursuit
