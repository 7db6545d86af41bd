/*
 * Counts a game's creation, start and end in the server totals and writes a log line for each. An
 * end takes two steps: NoteGameEnded adds it to the list that the innermost GameEndsNoted on the
 * thread has set, and LogGameEnded counts and logs it later, when the list's owner passes it on.
 * The two are linked by a thread-local pointer, so code deep inside a write needs no extra
 * argument.
 */
#include "rules/game_log.h"

#include "log/server_log.h"
#include "log/server_totals.h"

namespace pursuit {
namespace {

thread_local std::vector<EndedGame>* endsHere = nullptr;

std::string Players(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " player" : " players");
}

}  // namespace

void LogGameCreated(const GameRow& game) {
  ++Totals().gamesCreated;
  Log().Info("game created", "game " + game.code + " created",
             {{"code", game.code}, {"players", 1}});
}

void LogGameStarted(const GameRow& game, std::size_t players) {
  ++Totals().gamesStarted;
  Log().Info("game started", "game " + game.code + " started with " + Players(players),
             {{"code", game.code}, {"players", players}});
}

// Keeps the previous target, so that a nested scope hands the notes back to the outer one when it
// ends. `ended` must outlive this object.
GameEndsNoted::GameEndsNoted(std::vector<EndedGame>& ended) : outer_(endsHere) {
  endsHere = &ended;
}

GameEndsNoted::~GameEndsNoted() {
  endsHere = outer_;
}

void NoteGameEnded(const GameRow& game, std::size_t players) {
  if (endsHere)
    endsHere->push_back({game, players});
}

void LogGameEnded(const EndedGame& ended) {
  ++Totals().gamesEnded;
  const GameRow& game = ended.game;
  // A lobby that expired never ran; a game that ran counts from its start.
  const bool ran = game.startedAt && game.endedAt;
  // Whole seconds, cut towards zero: 90.7 s is logged as 90.
  const auto seconds =
      ran ? std::chrono::duration_cast<std::chrono::seconds>(*game.endedAt - *game.startedAt)
                .count()
          : 0;
  const std::string winner = game.winnerTeam.empty() ? "none" : game.winnerTeam;
  const std::string text =
      ran ? "game " + game.code + " ended after " + std::to_string(seconds) + " s with " +
                Players(ended.players) + ", won by " + winner
          : "game " + game.code + " ended in its lobby with " + Players(ended.players);
  Log().Info("game ended", text,
             {{"code", game.code},
              {"players", ended.players},
              {"winner", winner},
              {"seconds", seconds},
              {"started", ran}});
}

}  // namespace pursuit
