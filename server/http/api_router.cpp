/*
 * Turns an HTTP request into a checked call on the game service and the result into an answer. The
 * constructor fills one table from path to route, mostly with names and parameter lists from the
 * client configuration. Dispatch does the matching for both entry points: Handle waits for the
 * answer and returns it, while HandleLater passes it to a callback. Arguments reach a handler by
 * position, so the indexes used in it must follow the order of the route's keys.
 */
#include "http/api_router.h"

#include <future>
#include <nlohmann/json.hpp>

#include "http/query_string.h"
#include "protocol/wire_encoder.h"
#include "rules/argument_checks.h"
#include "rules/request_refused.h"

namespace pursuit {
namespace {

// The path of a base address: "https://host:8443/api" gives "/api".
std::string PathOf(const std::string& url) {
  const auto scheme = url.find("://");
  const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos)
    return "";
  std::string path = url.substr(slash);
  // Add puts its own slash before the function name, so "/api/" must become "/api" and a lone "/"
  // nothing.
  while (!path.empty() && path.back() == '/')
    path.pop_back();
  return path;
}

constexpr double kMaxPlane = 1e8;  // metres; the Earth's plane coordinates are far inside
constexpr double kMaxWorld = 1e7;  // world units of a ping

double Latitude(const std::string& s) {
  return CheckNumber("latitude", s, -90, 90);
}
double Longitude(const std::string& s) {
  return CheckNumber("longitude", s, -180, 180);
}
double Plane(const char* name, const std::string& s) {
  return CheckNumber(name, s, -kMaxPlane, kMaxPlane);
}

StringMap ParametersBody(const std::string& body) {
  // With exceptions turned off, malformed text gives a discarded value that is no object, so it
  // meets the same refusal as an array or a number. The ordered type keeps the members in the
  // order of the body.
  const auto doc = nlohmann::ordered_json::parse(body, nullptr, false);
  if (!doc.is_object())
    throw BadRequest("body: expected a JSON object of game parameters");
  StringMap map;
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_string())
      throw BadRequest("body: " + QuotedForRefusal(key) + ": expected a string");
    map.Set(key, value.get<std::string>());
  }
  return map;
}

JoinGameSend JoinBody(const std::string& body) {
  const auto doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object())
    throw BadRequest("body: expected a JSON object");
  const auto text = [&](const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_string())
      throw BadRequest(std::string("body: ") + key + ": expected a string");
    return it->get<std::string>();
  };
  // A braced list is evaluated from left to right, so when several members are missing the refusal
  // names the first of them.
  return {text("PlayerID"), text("Type"), text("PlayerName")};
}

HttpAnswer Done() {
  return {200, {}, "", nullptr};
}

template <class T>
HttpAnswer Answer(const T& record) {
  return HttpAnswer::Json(EncodeAnswer(record));
}

}  // namespace

ApiRouter::ApiRouter(GameService& service, const ClientConfig& client,
                     std::function<bool()> healthy)
    : service_(service),
      polled_(service),
      healthy_(std::move(healthy)),
      basePath_(PathOf(client.baseUrl)) {
  GameService& s = service_;
  AddLater(client, "sendPlayerData", [&s](const Args& a, const HttpQuery&, Reply reply) {
    const std::string player = CheckUuid("player id", a[0]);
    const Report report{Plane("x", a[1]), Plane("y", a[2]), Latitude(a[3]), Longitude(a[4])};
    // The two extras are checked for range only; their values are not passed on.
    CheckWhole("extra0", a[5], -1000000, 1000000);
    CheckWhole("extra1", a[6], -1000000, 1000000);
    s.ReportPosition(CheckUuid("game id", a[7]), player, report,
                     [reply = std::move(reply)](std::exception_ptr error) {
                       // With an error the answer is an empty placeholder, so a receiver must look
                       // at the error first.
                       reply(error, error ? HttpAnswer{} : Done());
                     });
  });
  // The handlers keep a reference to this router's own member, so they hold good only while the
  // router stays at the same address.
  PolledAnswers& polled = polled_;
  Add(client, "getPlayerData", "GET", Effect::reads,
      [&s, &polled](const Args& a, const HttpQuery&) {
        const std::string game = CheckUuid("game id", a[0]);
        // With a trace of 1 the record is fetched from the service and encoded here; with 0 the
        // text comes ready encoded from the polled answers.
        if (CheckWhole("trace", a[1], 0, 1) == 1)
          return Answer(s.GetPlayerData(game, true));
        return HttpAnswer::Json(polled.PlayerData(game));
      });
  Add(client, "getItems", "GET", Effect::reads, [&polled](const Args& a, const HttpQuery&) {
    return HttpAnswer::Json(polled.Items(CheckUuid("game id", a[0])));
  });
  Add(client, "getParameters", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    return Answer(s.GetParameters(CheckUuid("game id", a[0])));
  });
  // Declared as writing although it is a GET: the effect is stated for each route and cannot be
  // told from the method.
  Add(client, "activateItem", "GET", Effect::writes, [&s](const Args& a, const HttpQuery&) {
    const std::string item = CheckUuid("item id", a[0]);
    const double lat = Latitude(a[1]);
    const double lon = Longitude(a[2]);
    s.ActivateItem(item, {Plane("x", a[3]), Plane("y", a[4]), lat, lon});
    return Done();
  });
  Add(client, "getFollowingGame", "GET", Effect::writes, [&s](const Args& a, const HttpQuery& q) {
    return Answer(s.GetFollowingGame(CheckUuid("game id", a[0]), q.peer));
  });
  Add(client, "getLatestJoinedGame", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    return Answer(s.GetLatestJoinedGame(CheckUuid("player id", a[0])));
  });
  Add(client, "createNewGame", "POST", Effect::writes, [&s](const Args& a, const HttpQuery& q) {
    // The player is checked in a statement of its own because C++ leaves the order of a call's
    // arguments open; a request with two faults thus gets the same refusal each time.
    const std::string player = CheckUuid("player id", a[0]);
    return Answer(s.CreateNewGame(player, CheckGameParameters(ParametersBody(q.body)), q.peer));
  });
  Add(client, "joinGame", "POST", Effect::writes, [&s](const Args& a, const HttpQuery& q) {
    // The code is not held to a UUID's form, so its length is bounded here.
    if (a[0].size() > 64)
      throw BadRequest("join code: too long");
    const JoinGameSend join = JoinBody(q.body);
    const std::string player = CheckUuid("PlayerID", join.PlayerID);
    // The type must be one of two values but does not reach the service.
    if (join.Type != "0" && join.Type != "1")
      throw BadRequest("Type: expected \"0\" or \"1\"");
    return Answer(s.JoinGame(a[0], player, CheckBase64Name("PlayerName", join.PlayerName)));
  });
  Add(client, "getPlayersInGame", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    return Answer(s.GetPlayersInGame(CheckUuid("game id", a[0])));
  });
  Add(client, "getGameStatus", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    return Answer(s.GetGameStatus(CheckUuid("game id", a[0])));
  });
  Add(client, "sendUpdateGameStatus", "GET", Effect::writes, [&s](const Args& a, const HttpQuery&) {
    const std::string game = CheckUuid("game id", a[0]);
    CheckWhole("status", a[1], 1, 1);  // a client only ever starts a game
    s.StartGame(game, CheckUuid("player id", a[2]));
    return Done();
  });
  Add(client, "leaveGame", "GET", Effect::writes, [&s](const Args& a, const HttpQuery&) {
    const std::string game = CheckUuid("game id", a[0]);
    s.LeaveGame(game, CheckUuid("player id", a[1]));
    return Done();
  });
  Add(client, "getNearbyGames", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    const double x = Plane("x", a[0]);
    return Answer(s.GetNearbyGames(x, Plane("y", a[1])));
  });
  Add(client, "getStats", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    return Answer(s.GetStats(CheckUuid("player id", a[0])));
  });
  Add(client, "sendSetOutlaw", "GET", Effect::writes, [&s](const Args& a, const HttpQuery&) {
    const std::string game = CheckUuid("game id", a[0]);
    s.SetOutlaw(game, CheckUuid("player id", a[1]));
    return Done();
  });
  Add(client, "getPings", "GET", Effect::reads, [&polled](const Args& a, const HttpQuery&) {
    return HttpAnswer::Json(polled.Pings(CheckUuid("game id", a[0])));
  });
  Add(client, "sendSetPing", "GET", Effect::writes, [&s](const Args& a, const HttpQuery&) {
    const std::string game = CheckUuid("game id", a[0]);
    const std::string player = CheckUuid("player id", a[1]);
    // The range of 0 to 63 is enforced before the cast, so narrowing to int loses nothing.
    const auto type = static_cast<int>(CheckWhole("ping type", a[2], 0, 63));
    const double x = CheckNumber("x", a[3], -kMaxWorld, kMaxWorld);
    s.SetPing(game, player, type, x, CheckNumber("y", a[4], -kMaxWorld, kMaxWorld));
    return Done();
  });
  Add(client, "checkValidVersion", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    CheckShortText("device id", a[1]);
    return Answer(s.CheckValidVersion(a[0]));
  });
  Add(client, "watchGame", "GET", Effect::reads, [&s](const Args& a, const HttpQuery&) {
    if (a[0].size() > 64)
      throw BadRequest("game key: too long");
    return Answer(s.WatchGame(a[0]));
  });
  // The catch attempt has its own fixed path on the catch host (the same server).
  routes_["/api/TryCatch"] = {"GET",
                              {"id", "gameId"},
                              Effect::writes,
                              [&s](const Args& a, const HttpQuery&) {
                                // These positions follow the key list written just above, not the
                                // configuration, so a change of configured parameters does not
                                // move them.
                                const std::string player = CheckUuid("id", a[0]);
                                return Answer(s.TryCatch(player, CheckUuid("gameId", a[1])));
                              },
                              nullptr};
}

void ApiRouter::Add(const ClientConfig& client, const std::string& requestObject,
                    const char* method, Effect effect, Handler handler) {
  // A base path of "/api" and a function named "Items" give the key "/api/Items". A later route
  // with the same path replaces the earlier one.
  const FunctionConfig& f = client.Function(requestObject);
  routes_[basePath_ + "/" + f.function.name] = {method, f.function.parameters, effect,
                                                std::move(handler), nullptr};
}

void ApiRouter::AddLater(const ClientConfig& client, const std::string& requestObject,
                         LaterHandler later) {
  // Such a route has `later` set and no plain handler; Dispatch and AnswersLater tell the two
  // kinds apart by that member.
  const FunctionConfig& f = client.Function(requestObject);
  routes_[basePath_ + "/" + f.function.name] = {"GET", f.function.parameters, Effect::writes,
                                                nullptr, std::move(later)};
}

// Gives the table's own entry, key included, so that FunctionOf can read the name from it. Null
// stands both for an unknown path and for one whose escapes do not decode.
const std::pair<const std::string, ApiRouter::Route>* ApiRouter::RouteOf(
    const HttpQuery& query) const {
  // The path alone decides, and a path without escapes is its own decoding: the query is left
  // for Handle to take apart once.
  const std::string_view target = query.target;
  const std::string_view path = target.substr(0, target.find('?'));
  std::optional<SplitTarget> decoded;
  if (path.find('%') != std::string_view::npos) {
    decoded = SplitRequestTarget(target);
    if (!decoded)
      return nullptr;
  }
  const auto route = decoded ? routes_.find(decoded->path) : routes_.find(path);
  return route == routes_.end() ? nullptr : &*route;
}

// The health check needs no route, so its path gives nothing here.
std::optional<ApiRouter::Effect> ApiRouter::EffectOf(const HttpQuery& query) const {
  const auto* route = RouteOf(query);
  if (!route)
    return std::nullopt;
  return route->second.effect;
}

std::string_view ApiRouter::FunctionOf(const HttpQuery& query) const {
  const std::string_view target = query.target;
  if (target.substr(0, target.find('?')) == "/healthz")
    return "healthz";
  const auto* route = RouteOf(query);
  if (!route)
    return {};
  // The view returned points into the table's key and not into the query, so it outlives the
  // request. "/api/TryCatch" gives "TryCatch".
  const std::string_view path = route->first;
  return path.substr(path.rfind('/') + 1);
}

// Blocks until the reply has come, even for a route that answers later, and rethrows its error. It
// must not run on a thread the reply depends on, which would then wait for ever. Nothing is
// returned for an unknown path, so the caller can try something else, such as static files.
std::optional<HttpAnswer> ApiRouter::Handle(const HttpQuery& query) const {
  std::promise<HttpAnswer> answered;
  auto answer = answered.get_future();
  if (!Dispatch(query, [&answered](std::exception_ptr error, HttpAnswer a) {
        if (error)
          answered.set_exception(error);
        else
          answered.set_value(std::move(a));
      }))
    return std::nullopt;
  return answer.get();
}

// The path alone decides; a wrong method is found only in Dispatch.
bool ApiRouter::AnswersLater(const HttpQuery& query) const {
  const auto* route = RouteOf(query);
  return route && route->second.later;
}

void ApiRouter::HandleLater(const HttpQuery& query, const Reply& reply) const {
  if (!Dispatch(query, reply))
    reply(nullptr, HttpAnswer::Text(404, "no such function"));
}

// Returns false only when no route has the path, and then `reply` has not been called. True means
// the request was answered or handed to a later handler. Exceptions other than RequestRefused
// leave a plain handler through here.
bool ApiRouter::Dispatch(const HttpQuery& query, const Reply& reply) const {
  const auto answer = [&](HttpAnswer a) {
    reply(nullptr, std::move(a));
    return true;
  };
  const auto target = SplitRequestTarget(query.target);
  if (!target)
    return answer(HttpAnswer::Text(400, "malformed query"));
  // Tested before the table, so the health check does not depend on the configured base path.
  if (target->path == "/healthz") {
    if (query.method != "GET" && query.method != "HEAD")
      return answer(HttpAnswer::Text(405, "use GET"));
    return answer(healthy_() ? HttpAnswer::Text(200, "ok")
                             : HttpAnswer::Text(503, "database unavailable"));
  }
  const auto route = routes_.find(target->path);
  if (route == routes_.end())
    return false;
  const Route& r = route->second;
  if (query.method != r.method) {
    HttpAnswer a = HttpAnswer::Text(405, "use " + r.method);
    a.headers.emplace_back("Allow", r.method);
    return answer(std::move(a));
  }
  if (query.body.size() > kMaxBodyBytes)
    return answer(HttpAnswer::Text(413, "body too large"));
  Args args;
  // Puts the values in the order of the route's keys, whatever order the query has: keys `id` and
  // `gameId` with "gameId=B&id=A" give A, then B. Query keys the route does not name are ignored.
  for (const auto& key : r.keys) {
    const auto it = target->query.find(key);
    if (it == target->query.end())
      return answer(HttpAnswer::Text(400, "missing query key " + key));
    args.push_back(it->second);
  }
  try {
    if (!r.later)
      return answer(r.handler(args, query));
    // A refusal found after the write ran comes as its error.
    r.later(args, query, [reply](std::exception_ptr error, HttpAnswer a) {
      // Rethrowing is the way to learn the type behind an exception_ptr. A refusal becomes an
      // ordinary answer with its own status and no error; anything else falls through and is
      // passed on as the error. `reply` is captured by copy because this may run after Dispatch
      // has returned.
      if (error)
        try {
          std::rethrow_exception(error);
        } catch (const RequestRefused& refused) {
          return reply(nullptr, HttpAnswer::Text(refused.status(), refused.what()));
        } catch (...) {
        }
      reply(error, std::move(a));
    });
    return true;
  } catch (const RequestRefused& refused) {
    // Catches refusals by the argument checks of both kinds of route, and those a plain handler's
    // service call throws.
    return answer(HttpAnswer::Text(refused.status(), refused.what()));
  }
}

}  // namespace pursuit
