// An HTTP client for tests that need an answer order or a timing: it answers from a table the
// test sets, completing calls only inside Poll(), by default at the first Poll after they were
// sent and in the order sent. No network and no real time are involved.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "protocol/client_config.h"

namespace pursuit::testing {

class ScriptedHttpClient final : public HttpClient {
 public:
  // The host every configured function is sent to.
  static constexpr const char* kBase = "http://backend.test";

  // A request as sent, its query decoded.
  struct Request {
    std::string method;
    std::string function;  // "Name"
    std::string target;    // "/api/Name?key=value&..."
    std::map<std::string, std::string> query;
    std::string body;
  };
  using Reply = std::function<std::string(const Request&)>;

  // By function name ("GetItems"), or by a whole request target ("/api/Name?key=value"), which
  // goes first. A request with no answer gets 404.
  void Answer(const std::string& function, std::string body, int status = 200);
  // The body made from the request, with status 200.
  void Answer(const std::string& function, Reply reply);
  // Calls of the function wait, sent but unanswered, until Release; then they complete at the
  // next Poll in the order sent.
  void Hold(const std::string& function);
  void Release(const std::string& function);

  // Request targets ("/api/Name?key=value&..."), in the order sent, of one function.
  std::vector<std::string> Requests(const std::string& function) const;
  std::size_t Count(const std::string& function) const { return Requests(function).size(); }
  // The whole requests of one function, in the order sent.
  std::vector<Request> Calls(const std::string& function) const;
  void ClearRequests() { requests_.clear(); }

  // The shipped configuration (`shippedConfig`) with every function sent here.
  static ClientConfig Config(const std::string& shippedConfig);
  // The catch attempt's address template, here too.
  static std::string CatchUrlTemplate();

  std::unique_ptr<HttpCall> Send(HttpRequest request) override;
  void Poll() override;
  std::size_t InFlight() const override;

  struct Pending;

 private:
  struct Answered {
    Reply reply;
    int status;
  };
  std::map<std::string, Answered, std::less<>> answers_;
  std::set<std::string, std::less<>> held_;
  std::vector<Request> requests_;
  std::vector<std::weak_ptr<Pending>> pending_;
};

}  // namespace pursuit::testing
