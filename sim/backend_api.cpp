/*
 * Makes a simulated player's HTTP calls on a connection that the caller supplies. Most calls list
 * their arguments, name a request object and go through Get, Post or Send, which take the target
 * and the time-out from the configuration entry of that name. Get and Post decode the reply into a
 * record, while Send returns it raw. TryCatch goes its own way, with a target and time-out written
 * here, and belongs on a connection to CatchAddress. The calls are lazy coroutines: nothing is
 * sent until they are awaited, and whatever they take by reference must live until they finish.
 */
#include "sim/backend_api.h"

#include <cmath>
#include <cstdint>

#include "location/gps.h"
#include "protocol/number_format.h"
#include "protocol/query_encoding.h"

namespace pursuit {

namespace asio = boost::asio;

namespace {
// The phone's own time-out of the catch attempt, which has no configured request object.
constexpr std::chrono::seconds kTryCatchTimeout{4};
}  // namespace

ReportedPosition ReportedPosition::At(float latitude, float longitude) {
  // The plane coordinates are derived from the same latitude and longitude, so the two forms sent
  // in one report agree.
  const Vec2 xy = GPS::ToXY(latitude, longitude);
  return {latitude, longitude, xy.x, xy.y};
}

// Settles both addresses up front, so an unusable one throws here and not at the first call. The
// configuration is copied into config_, and later changes to the caller's object have no effect.
BackendApi::BackendApi(const ClientConfig& config, const std::string& baseUrl) : config_(config) {
  const std::string base = baseUrl.empty() ? config.baseUrl : baseUrl;
  std::optional<BackendAddress> address = BackendAddress::Parse(base);
  if (!address)
    throw ConfigError("base address '" + base + "' is not an http:// or https:// address");
  address_ = *address;
  if (baseUrl.empty()) {
    // catchHost carries no scheme, so the configured catch address uses TLS, on port 443 unless it
    // names another.
    std::optional<BackendAddress> catchAddress =
        BackendAddress::Parse("https://" + config.catchHost);
    if (!catchAddress)
      throw ConfigError("catchHost '" + config.catchHost + "' is not a host[:port]");
    catchAddress_ = *catchAddress;
  } else {
    catchAddress_ = address_;
  }
  // TryCatch writes its whole path itself, so no prefix belongs to this address.
  catchAddress_.path.clear();
}

std::string BackendApi::Target(std::string_view requestObject,
                               const std::vector<RestArgument>& arguments) const {
  // A copy, because the next step overwrites its base link and config_ must keep the configured
  // one.
  AzureFunction function = config_.Function(requestObject).function;
  // The path alone: the connection already names the host.
  function.baseLink.url = address_.path;
  // When Url yields nothing, the target is an empty string and no exception is thrown.
  return function.Url(arguments).value_or(std::string());
}

std::chrono::milliseconds BackendApi::Timeout(std::string_view requestObject) const {
  // The configured number counts whole seconds and widens to milliseconds on return: 5 becomes
  // 5000.
  return std::chrono::seconds(config_.Function(requestObject).options.timeout);
}

// Neither the status nor the body is looked at, so an HTTP 500 comes back as a reply like any
// other.
asio::awaitable<HttpReply> BackendApi::Send(HttpConnection& connection,
                                            std::string_view requestObject,
                                            std::vector<RestArgument> arguments) const {
  std::string target = Target(requestObject, arguments);
  std::string noBody;
  HttpReply reply = co_await connection.Request(boost::beast::http::verb::get, std::move(target),
                                                std::string(), Timeout(requestObject));
  co_return reply;
}

asio::awaitable<HttpReply> BackendApi::SendPlayerData(HttpConnection& c,
                                                      const std::string& playerId,
                                                      const ReportedPosition& at,
                                                      const std::string& gameId) const {
  // Arguments are matched to the configured query keys by position, and a swap of two coordinates
  // would still compile. Here x and y come before latitude and longitude, the reverse of
  // ActivateItem. The constants 0 and 1 fill the sixth and seventh places, so that gameId lands on
  // the eighth.
  std::vector<RestArgument> arguments{playerId,
                                      FormatPosition(at.x),
                                      FormatPosition(at.y),
                                      FormatPosition(at.latitude),
                                      FormatPosition(at.longitude),
                                      0,
                                      1,
                                      gameId};
  // The answer is awaited into a local and returned separately, to keep the rule given at Get.
  auto answer = co_await Send(c, "sendPlayerData", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<GameData>> BackendApi::GetPlayerData(HttpConnection& c,
                                                            const std::string& gameId,
                                                            bool trace) const {
  // The flag travels as the number 1 or 0, not as a bool.
  std::vector<RestArgument> arguments{gameId, trace ? 1 : 0};
  auto answer = co_await Get<GameData>(c, "getPlayerData", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<std::vector<ItemResponse>>> BackendApi::GetItems(
    HttpConnection& c, const std::string& gameId) const {
  std::vector<RestArgument> arguments{gameId};
  auto answer = co_await Get<std::vector<ItemResponse>>(c, "getItems", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<std::vector<Ping>>> BackendApi::GetPings(HttpConnection& c,
                                                                const std::string& gameId) const {
  std::vector<RestArgument> arguments{gameId};
  auto answer = co_await Get<std::vector<Ping>>(c, "getPings", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<StringMap>> BackendApi::GetParameters(HttpConnection& c,
                                                             const std::string& gameId) const {
  std::vector<RestArgument> arguments{gameId};
  auto answer = co_await Get<StringMap>(c, "getParameters", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<GameCreatedResponse>> BackendApi::CreateNewGame(
    HttpConnection& c, const std::string& clientId, const StringMap& parameters) const {
  std::vector<RestArgument> arguments{clientId};
  // Post takes the encoded text by value, so the body does not depend on the caller's map while
  // the request is under way.
  std::string body = EncodeBody(parameters);
  auto answer =
      co_await Post<GameCreatedResponse>(c, "createNewGame", std::move(body), std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<GameJoinResponse>> BackendApi::JoinGame(HttpConnection& c,
                                                               const std::string& gameKey,
                                                               const JoinGameSend& who) const {
  // The key goes into the URL, while the player's own data goes into the body.
  std::vector<RestArgument> arguments{gameKey};
  std::string body = EncodeBody(who);
  auto answer =
      co_await Post<GameJoinResponse>(c, "joinGame", std::move(body), std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<PlayersInGameResponse>> BackendApi::GetPlayersInGame(
    HttpConnection& c, const std::string& gameId) const {
  std::vector<RestArgument> arguments{gameId};
  auto answer = co_await Get<PlayersInGameResponse>(c, "getPlayersInGame", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<std::string>> BackendApi::GetGameStatus(HttpConnection& c,
                                                               const std::string& gameId) const {
  std::vector<RestArgument> arguments{gameId};
  auto answer = co_await Get<std::string>(c, "getGameStatus", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<NearbyGamesResponse>> BackendApi::GetNearbyGames(HttpConnection& c, float x,
                                                                        float y) const {
  // Rounds up, not to the nearest: 12.1 is sent as 13 and -12.9 as -12. The cast needs a finite
  // value that fits 64 bits.
  const auto cx = static_cast<std::int64_t>(std::ceil(x));
  const auto cy = static_cast<std::int64_t>(std::ceil(y));
  std::vector<RestArgument> arguments{cx, cy};
  auto answer = co_await Get<NearbyGamesResponse>(c, "getNearbyGames", std::move(arguments));
  co_return answer;
}

asio::awaitable<HttpReply> BackendApi::SendSetOutlaw(HttpConnection& c, const std::string& gameId,
                                                     const std::string& playerId) const {
  std::vector<RestArgument> arguments{gameId, playerId};
  auto answer = co_await Send(c, "sendSetOutlaw", std::move(arguments));
  co_return answer;
}

asio::awaitable<HttpReply> BackendApi::StartGame(HttpConnection& c, const std::string& gameId,
                                                 const std::string& creatorId) const {
  // Starting a game is a status update whose second argument is fixed to the text "1"; the
  // creator's id must stay third.
  std::vector<RestArgument> arguments{gameId, "1", creatorId};
  auto answer = co_await Send(c, "sendUpdateGameStatus", std::move(arguments));
  co_return answer;
}

asio::awaitable<HttpReply> BackendApi::ActivateItem(HttpConnection& c, const Uuid& itemId,
                                                    const ReportedPosition& at) const {
  // Latitude and longitude come first here, then x and y.
  std::vector<RestArgument> arguments{itemId, FormatPosition(at.latitude),
                                      FormatPosition(at.longitude), FormatPosition(at.x),
                                      FormatPosition(at.y)};
  auto answer = co_await Send(c, "activateItem", std::move(arguments));
  co_return answer;
}

asio::awaitable<Answer<TryCatchResponse>> BackendApi::TryCatch(HttpConnection& c,
                                                               const std::string& playerId,
                                                               const std::string& gameId) const {
  std::string noBody;
  // Target is bypassed, so the ids are encoded here; a raw "&" in one would otherwise begin a new
  // query key.
  std::string target =
      "/api/TryCatch?id=" + PercentEncode(playerId) + "&gameId=" + PercentEncode(gameId);
  HttpReply reply = co_await c.Request(boost::beast::http::verb::get, std::move(target),
                                       std::move(noBody), kTryCatchTimeout);
  // Decode sets error for a request that got no answer, for a status of 400 or more ("HTTP 404")
  // and for a body it cannot decode.
  Answer<TryCatchResponse> answer = Decode<TryCatchResponse>(std::move(reply));
  co_return answer;
}

}  // namespace pursuit
