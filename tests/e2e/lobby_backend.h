// A small backend for end-to-end runs: games made, joined, given an Outlaw and started, held
// in memory behind a real loopback HTTP server that answers the configured function names.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_server.h"

namespace pursuit::testing {

class LobbyBackend {
 public:
  struct Member {
    std::string id;
    std::string name;  // Base64, as sent
    int colorIndex = 0;
    int isOutlaw = 0;
  };
  struct Game {
    std::string id;
    std::string key;
    std::string createdBy;
    std::vector<Member> players;
    int status = 0;
  };

  LobbyBackend();
  std::string Url() const { return server_.Url("/api"); }
  // A copy of the game with this join code, if there is one.
  bool FindGame(const std::string& key, Game& out) const;

 private:
  std::string Handle(const std::string& function, const httplib::Request& req);

  mutable std::mutex mutex_;
  std::map<std::string, Game> games_;  // by id
  LoopbackServer server_;
};

}  // namespace pursuit::testing
