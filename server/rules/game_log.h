// The log's lines of a game's life, for the operator: created, started and ended, with the game's
// code, its number of players, the winning team and how long it ran; never a player's id or name.
// A game ends inside a write that may still roll back, so its end is noted there and logged only
// once the write is durable.
#pragma once

#include <vector>

#include "store/store_records.h"

namespace pursuit {

void LogGameCreated(const GameRow& game);
void LogGameStarted(const GameRow& game, std::size_t players);

struct EndedGame {
  GameRow game;
  std::size_t players = 0;
};

// While one lives, on its thread, NoteGameEnded adds to `ended`; elsewhere it does nothing.
class GameEndsNoted {
 public:
  explicit GameEndsNoted(std::vector<EndedGame>& ended);
  ~GameEndsNoted();
  GameEndsNoted(const GameEndsNoted&) = delete;
  GameEndsNoted& operator=(const GameEndsNoted&) = delete;

 private:
  std::vector<EndedGame>* outer_;
};

void NoteGameEnded(const GameRow& game, std::size_t players);
void LogGameEnded(const EndedGame& ended);

}  // namespace pursuit
