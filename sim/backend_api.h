// The backend's functions as a simulated player calls them: each URL from the client's own
// configuration (function name, query keys in order, time-out), each body and answer as the
// wire records, so a bot or a load client speaks exactly what the phone speaks.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/azure_function.h"
#include "protocol/client_config.h"
#include "protocol/wire_codec.h"
#include "sim/http_connection.h"

namespace pursuit {

// One call's outcome: the HTTP reply and, when it was answered below 400 and decoded, the
// record (absent for an empty body). `error` says what went wrong otherwise.
template <class T>
struct Answer {
  HttpReply reply;
  std::optional<T> record;
  std::string error;

  bool Ok() const { return error.empty(); }
};

// A position as the phone reports it: latitude and longitude, and their plane coordinates.
struct ReportedPosition {
  float latitude = 0;
  float longitude = 0;
  float x = 0;
  float y = 0;

  static ReportedPosition At(float latitude, float longitude);
};

class BackendApi {
 public:
  // `baseUrl` replaces the configured base address (one of several server instances); the
  // catch attempt then goes to that instance too. Throws ConfigError for an address that
  // cannot be used.
  explicit BackendApi(const ClientConfig& config, const std::string& baseUrl = "");

  const BackendAddress& Address() const { return address_; }
  const BackendAddress& CatchAddress() const { return catchAddress_; }
  const ClientConfig& Config() const { return config_; }
  // Path and query of one call of a request object; nothing when arguments are missing.
  std::string Target(std::string_view requestObject,
                     const std::vector<RestArgument>& arguments) const;
  std::chrono::milliseconds Timeout(std::string_view requestObject) const;

  template <class T>
  boost::asio::awaitable<Answer<T>> Get(HttpConnection& connection, std::string_view requestObject,
                                        std::vector<RestArgument> arguments) const {
    // Every co_await stands alone in its statement: g++ 12 destroys temporaries of a larger
    // expression around it twice.
    std::string target = Target(requestObject, arguments);
    std::string noBody;
    HttpReply reply = co_await connection.Request(boost::beast::http::verb::get, std::move(target),
                                                  std::move(noBody), Timeout(requestObject));
    Answer<T> answer = Decode<T>(std::move(reply));
    co_return answer;
  }
  template <class T>
  boost::asio::awaitable<Answer<T>> Post(HttpConnection& connection, std::string_view requestObject,
                                         std::string body,
                                         std::vector<RestArgument> arguments) const {
    std::string target = Target(requestObject, arguments);
    HttpReply reply = co_await connection.Request(boost::beast::http::verb::post, std::move(target),
                                                  std::move(body), Timeout(requestObject));
    Answer<T> answer = Decode<T>(std::move(reply));
    co_return answer;
  }
  // A fire-and-forget call: the phone ignores its answer; the reply is kept for counting.
  boost::asio::awaitable<HttpReply> Send(HttpConnection& connection, std::string_view requestObject,
                                         std::vector<RestArgument> arguments) const;

  // The calls, with their arguments in the order the phone passes them.
  boost::asio::awaitable<HttpReply> SendPlayerData(HttpConnection& c, const std::string& playerId,
                                                   const ReportedPosition& at,
                                                   const std::string& gameId) const;
  boost::asio::awaitable<Answer<GameData>> GetPlayerData(HttpConnection& c,
                                                         const std::string& gameId,
                                                         bool trace) const;
  boost::asio::awaitable<Answer<std::vector<ItemResponse>>> GetItems(
      HttpConnection& c, const std::string& gameId) const;
  boost::asio::awaitable<Answer<std::vector<Ping>>> GetPings(HttpConnection& c,
                                                             const std::string& gameId) const;
  boost::asio::awaitable<Answer<StringMap>> GetParameters(HttpConnection& c,
                                                          const std::string& gameId) const;
  boost::asio::awaitable<Answer<GameCreatedResponse>> CreateNewGame(
      HttpConnection& c, const std::string& clientId, const StringMap& parameters) const;
  boost::asio::awaitable<Answer<GameJoinResponse>> JoinGame(HttpConnection& c,
                                                            const std::string& gameKey,
                                                            const JoinGameSend& who) const;
  boost::asio::awaitable<Answer<PlayersInGameResponse>> GetPlayersInGame(
      HttpConnection& c, const std::string& gameId) const;
  boost::asio::awaitable<Answer<std::string>> GetGameStatus(HttpConnection& c,
                                                            const std::string& gameId) const;
  boost::asio::awaitable<Answer<NearbyGamesResponse>> GetNearbyGames(HttpConnection& c, float x,
                                                                     float y) const;
  boost::asio::awaitable<HttpReply> SendSetOutlaw(HttpConnection& c, const std::string& gameId,
                                                  const std::string& playerId) const;
  // Only the creator's id may start its game.
  boost::asio::awaitable<HttpReply> StartGame(HttpConnection& c, const std::string& gameId,
                                              const std::string& creatorId) const;
  boost::asio::awaitable<HttpReply> ActivateItem(HttpConnection& c, const Uuid& itemId,
                                                 const ReportedPosition& at) const;
  // On the catch host, with its fixed path.
  boost::asio::awaitable<Answer<TryCatchResponse>> TryCatch(HttpConnection& c,
                                                            const std::string& playerId,
                                                            const std::string& gameId) const;

 private:
  template <class T>
  static Answer<T> Decode(HttpReply reply) {
    Answer<T> answer;
    if (!reply.Answered()) {
      answer.error = reply.error;
    } else if (reply.status >= 400) {
      answer.error = "HTTP " + std::to_string(reply.status);
    } else {
      Decoded<T> decoded = DecodeAnswer<T>(reply.body);
      if (decoded.ok)
        answer.record = std::move(decoded.value);
      else
        answer.error = "undecodable answer: " + decoded.error;
    }
    answer.reply = std::move(reply);
    return answer;
  }

  ClientConfig config_;
  BackendAddress address_;
  BackendAddress catchAddress_;
};

}  // namespace pursuit
