// The operator's settings of the client, read from config/client.json: the backend's
// addresses, every request object's endpoint and options, the poll periods and the tile server.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "protocol/answer_limits.h"
#include "protocol/azure_function.h"
#include "protocol/rest_options.h"
#include "protocol/tile_server.h"

namespace pursuit {

// The request objects of the client, by name, with the number of arguments their callers pass
// (each configured endpoint has exactly that many query keys). One added after operators had
// written their files carries the entry it takes where a file has none (JSON text); the others
// are required.
struct RequestObjectSpec {
  std::string_view name;
  std::size_t arguments;
  std::string_view entryWhenMissing = {};
};
inline constexpr std::array<RequestObjectSpec, 20> kRequestObjects{{
    {"sendPlayerData", 8},
    {"getPlayerData", 2},
    {"getItems", 1},
    {"getParameters", 1},
    {"activateItem", 5},
    {"getFollowingGame", 1},
    {"getLatestJoinedGame", 1},
    {"createNewGame", 1},
    {"joinGame", 1},
    {"getPlayersInGame", 1},
    {"getGameStatus", 1},
    {"sendUpdateGameStatus", 3},
    {"leaveGame", 2},
    {"getNearbyGames", 2},
    {"getStats", 1},
    {"sendSetOutlaw", 2},
    {"getPings", 1},
    {"sendSetPing", 5},
    {"checkValidVersion", 2},
    {"watchGame", 1,
     R"({"name": "WatchGame", "parameters": ["gameKey"], "timeout": 4, "debug": false})"},
}};

struct FunctionConfig {
  AzureFunction function;  // baseLink is the configured baseUrl
  RestOptions options;
};

// Poll periods in seconds, one per polling component.
struct PollIntervals {
  double ClientScript = 1;
  double MenuScript = 1;
  double PlayersJoinedScript = 1;
  double PingManager = 1;
};

// The operator's web pages that the settings screen opens.
struct WebPages {
  std::string discord;
  std::string termsAndConditions;
  std::string privacyPolicy;
};

// The default body limit per player of limits.players: two hours of path at one point a
// second take about 0.7 MB.
inline constexpr std::size_t kBodyBytesPerPlayer = 1024 * 1024;

struct ClientConfig {
  std::string baseUrl;
  std::string catchHost;
  // Resolved against the configuration file's folder; empty: the system's CAs alone.
  std::string caFile;
  std::map<std::string, FunctionConfig, std::less<>> functions;
  PollIntervals intervals;
  TileServer map;
  WebPages pages;
  // What one answer may bring (every request object's options carry it) and the largest body
  // the HTTP client accepts.
  AnswerLimits limits;
  std::size_t maxBodyBytes = AnswerLimits{}.players * kBodyBytesPerPlayer;

  // Every request object of kRequestObjects is present in a loaded configuration.
  const FunctionConfig& Function(std::string_view requestObject) const;
  // Sets a request object's endpoint and options from its entry.
  template <class Request>
  void Configure(Request& request, std::string_view requestObject) const {
    const FunctionConfig& f = Function(requestObject);
    request.function = f.function;
    request.options = f.options;
  }
  // https://<catchHost>/api/TryCatch?id={0}&gameId={1}
  std::string TryCatchUrlTemplate() const;
};

// "<file>: <key>: <what is wrong>", the key as a dotted path ("functions.getItems.timeout").
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every key must be present with the right type, and no other key may be: a typo is reported
// at start instead of being ignored. Throws ConfigError.
ClientConfig LoadClientConfig(const std::filesystem::path& file);
// The same for text already read; `file` names it in errors and anchors a relative caFile.
ClientConfig ParseClientConfig(std::string_view text, const std::filesystem::path& file);

}  // namespace pursuit
