// The backend's functions over HTTP: the path and query keys of each from the client's own
// configuration, every argument checked, the rules called, the answer encoded as the client
// decodes it. Also the catch attempt and the health check.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_exchange.h"
#include "protocol/client_config.h"
#include "rules/game_service.h"
#include "rules/polled_answers.h"

namespace pursuit {

// The largest request body taken (a creation body is about 400 bytes).
inline constexpr std::size_t kMaxBodyBytes = 16 * 1024;

class ApiRouter {
 public:
  ApiRouter(GameService& service, const ClientConfig& client, std::function<bool()> healthy);

  // No answer: the path is none of the backend's (a static file may be). Waits for a function
  // that answers later.
  std::optional<HttpAnswer> Handle(const HttpQuery& query) const;

  // The answer, or an error that is no refusal (a 500); called once, from any thread.
  using Reply = std::function<void(std::exception_ptr error, HttpAnswer answer)>;
  // Whether the query names a function that answers later: a write that waits for its flush
  // without holding a thread, when the store's writes never wait (Store::WritesNeverWait).
  bool AnswersLater(const HttpQuery& query) const;
  // Handle without waiting, for a query that AnswersLater: `reply` gets the answer.
  void HandleLater(const HttpQuery& query, const Reply& reply) const;

  enum class Effect { reads, writes };
  // What the function the query names does; none for a path that is no function. A function
  // that writes waits for a commit; one that reads may still write now and then (a game found
  // over), as any handler may.
  std::optional<Effect> EffectOf(const HttpQuery& query) const;

  // The name of the function the query names ("GetGameStatus", "healthz"); empty for a path
  // that is none.
  std::string_view FunctionOf(const HttpQuery& query) const;

  // The path prefix of every function, from the configured base address ("/api").
  const std::string& basePath() const { return basePath_; }

 private:
  using Args = std::vector<std::string>;
  using Handler = std::function<HttpAnswer(const Args& args, const HttpQuery& query)>;
  // Throws a refusal, or calls `reply` once, later.
  using LaterHandler = std::function<void(const Args& args, const HttpQuery& query, Reply reply)>;
  struct Route {
    std::string method;
    std::vector<std::string> keys;
    Effect effect;
    Handler handler;  // one of the two
    LaterHandler later;
  };
  const std::pair<const std::string, Route>* RouteOf(const HttpQuery& query) const;
  void Add(const ClientConfig& client, const std::string& requestObject, const char* method,
           Effect effect, Handler handler);
  void AddLater(const ClientConfig& client, const std::string& requestObject, LaterHandler later);
  // Calls `reply` with the query's answer; false, without calling it, when the path is no
  // function.
  bool Dispatch(const HttpQuery& query, const Reply& reply) const;

  GameService& service_;
  PolledAnswers polled_;  // the game state, items and pings, encoded once per state
  std::function<bool()> healthy_;
  std::string basePath_;
  std::map<std::string, Route, std::less<>> routes_;  // by path
};

}  // namespace pursuit
