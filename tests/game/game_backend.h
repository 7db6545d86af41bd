// A loopback backend for the game scene's tests: answers each configured function with the
// body a test sets (changeable between frames) and records every request it got.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_server.h"
#include "protocol/client_config.h"

namespace pursuit::testing {

class GameBackend {
 public:
  GameBackend() {
    server.routes().Get(R"(/api/(\w+))",
                        [this](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard lock(mutex_);
                          requests_.push_back(req.target);
                          auto it = answers_.find(req.target);
                          if (it == answers_.end())
                            it = answers_.find(req.matches[1]);
                          if (it == answers_.end()) {
                            res.status = 404;
                            return;
                          }
                          res.status = it->second.status;
                          res.set_content(it->second.body, "application/json");
                        });
    server.Start();
  }

  // The shipped configuration with every function on this server; the catch attempt too.
  ClientConfig Config() const {
    ClientConfig config = LoadClientConfig(PURSUIT_SHIPPED_CONFIG);
    for (auto& [name, f] : config.functions)
      f.function.baseLink.url = server.Url("/api");
    return config;
  }
  std::string CatchUrlTemplate() const { return server.Url("/api/TryCatch?id={0}&gameId={1}"); }

  // By function name, or by a whole request target ("/api/Name?key=value"), which goes first.
  // By function name, or by a whole request target ("/api/Name?key=value"), which goes first.
  void Answer(const std::string& function, std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    answers_[function] = {std::move(body), status};
  }
  // Request targets ("/api/Name?key=value&..."), in arrival order, of one function.
  std::vector<std::string> Requests(const std::string& function) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    const std::string prefix = "/api/" + function + "?";
    for (const std::string& r : requests_) {
      if (r.rfind(prefix, 0) == 0)
        out.push_back(r);
    }
    return out;
  }
  std::size_t Count(const std::string& function) const { return Requests(function).size(); }
  void ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

  LoopbackServer server;

 private:
  struct Answered {
    std::string body;
    int status = 200;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Answered, std::less<>> answers_;
  std::vector<std::string> requests_;
};

}  // namespace pursuit::testing
