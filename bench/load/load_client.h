// One simulated phone of the load benchmark: its player and game, one kept-alive connection per
// request it polls (the phone starts them in the same frame, so its HTTP client holds that
// many), the game it sets up with seven others, and its polling.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/load/latency_histogram.h"
#include "sim/backend_api.h"

namespace pursuit {

// What the game scene asks every period: its position report, the game state, the items, and
// the pings (polled by the ping manager with its own period).
enum class PollKind { Report, GameState, Items, Pings };
inline constexpr std::array<std::string_view, 4> kPollRequests{"sendPlayerData", "getPlayerData",
                                                               "getItems", "getPings"};

struct PollStats {
  LatencyHistogram latency;
  std::uint64_t requests = 0;  // due in the measured time, answered or not
  std::uint64_t errors = 0;
  std::uint64_t unsent = 0;  // still due when the run ended (counted in requests and errors too)
  std::uint64_t bodyBytes = 0;
  std::map<std::string, std::uint64_t> errorReasons;
  std::string sampleBody;  // one answer, kept when asked for
};

struct LoadStats {
  std::array<PollStats, 4> polls;
  std::uint64_t setupFailures = 0;  // clients left out because their game could not be made
  std::map<std::string, std::uint64_t> setupErrors;

  void Merge(const LoadStats& other);
};

struct LoadClient {
  std::string id;
  std::string name;  // Base64
  std::string gameId;
  float centreLatitude = 0;
  float centreLongitude = 0;
  double phaseSeconds = 0;  // where in the period its polls fall, as a phone's start time does
  double walkAngle = 0;     // where on its circle around the centre it starts
  bool ready = false;       // in a started game, connections open
  bool keepSample = false;
  const BackendApi* api = nullptr;
  // One per request polled at once (as the phone's HTTP client holds them), or fewer.
  std::vector<std::unique_ptr<HttpConnection>> connections;
};

struct Schedule {
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point measureFrom;
  std::chrono::steady_clock::time_point end;
  bool saturate = false;
};

// Creates a game for `players` (the first is its creator), joins all of them, makes the second
// the Outlaw and starts it; on success every player is ready with its connections open.
boost::asio::awaitable<void> SetUpGame(std::vector<LoadClient*> players, LoadStats& stats);
// Opens every connection of a client whose game needs no setup.
boost::asio::awaitable<void> OpenConnections(LoadClient& client, LoadStats& stats);
struct Lane {
  PollKind kind;
  double periodSeconds;
};

// The requests of `kinds`, one after another on the client's connection `connection`. Paced:
// each kind once every period from `start`, its latency counted from when it was due, so a late
// answer delays the next request and that delay is counted too. Saturated: the next request
// right after each answer, its latency from when it was sent.
boost::asio::awaitable<void> Poll(LoadClient& client, std::vector<Lane> kinds,
                                  std::size_t connection, const Schedule& schedule,
                                  std::array<PollStats, 4>& stats);

}  // namespace pursuit
