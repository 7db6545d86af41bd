// Simulated players for one person who wants to watch or play a whole game alone: N bots that
// join a game (the newest one made after they start, one named by its code, or one the first
// bot creates), wait in its lobby, and play it to the end as phones would: position reports on
// generated walks inside the play area, game state and items every poll period, catch attempts
// and bombs.
#pragma once

#include <optional>
#include <random>
#include <string>

#include "platform/frame_time.h"
#include "sim/backend_api.h"

namespace pursuit {

struct BotOptions {
  enum class Mode { Newest, Join, Create };
  int bots = 3;
  Mode mode = Mode::Newest;
  std::string code;  // Join
  // Where the bots ask for nearby games, and the centre of a game they create.
  double nearLatitude = 0;
  double nearLongitude = 0;
  double speed = 2.5;  // metres a second; the Outlaw runs a little slower than its hunters
  // Create: the game's parameters, and how many players it waits for (0: the bots and one more).
  int headStartSeconds = 60;
  int revealSeconds = 30;
  double gameMinutes = 10;
  int radiusMetres = 300;
  int startPlayers = 0;
  unsigned seed = 0;
};

class BotTeam {
 public:
  BotTeam(const BackendApi& api, BotOptions options);

  // Runs every bot on the current executor until each has seen its game end, or given up.
  // True when the game ended with a winner.
  boost::asio::awaitable<bool> Play();

 private:
  struct Bot;
  boost::asio::awaitable<void> Run(int index);
  boost::asio::awaitable<std::optional<std::string>> FindGame(Bot& bot);
  boost::asio::awaitable<bool> WaitInLobby(Bot& bot);
  boost::asio::awaitable<void> PlayGame(Bot& bot);
  boost::asio::awaitable<void> Pause(double seconds);
  void Say(const std::string& line) const;

  const BackendApi& api_;
  BotOptions options_;
  boost::asio::ssl::context tls_;
  std::vector<boost::asio::ip::tcp::endpoint> endpoints_;
  std::vector<boost::asio::ip::tcp::endpoint> catchEndpoints_;
  UtcInstant started_;
  std::optional<std::string> createdKey_;  // Create: the first bot's game, for the others
  bool creatorGaveUp_ = false;
  bool resultShown_ = false;
  int running_ = 0;
  std::mt19937 random_;
};

}  // namespace pursuit
