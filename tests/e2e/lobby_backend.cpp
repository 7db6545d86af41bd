/*
 * Answers the game's HTTP calls from an in-memory map of games. One handler serves both GET and
 * POST, takes the function name from the path and passes it to Handle, which reads or changes the
 * map and returns the reply body. Requests and FindGame share one mutex, so a test can look up a
 * game while clients are talking to the server.
 */
#include "lobby_backend.h"

#include <nlohmann/json.hpp>

namespace pursuit::testing {
namespace {

using nlohmann::json;

std::string Param(const httplib::Request& req, const char* key) {
  return req.has_param(key) ? req.get_param_value(key) : "";
}

}  // namespace

LobbyBackend::LobbyBackend() {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    const std::string function = req.matches[1];
    // Held for the whole of Handle, which takes no lock itself. Handle must not call FindGame, as
    // the mutex is not recursive.
    std::lock_guard lock(mutex_);
    res.set_content(Handle(function, req), "application/json");
  };
  server_.routes().Get(R"(/api/(\w+))", handle);
  server_.routes().Post(R"(/api/(\w+))", handle);
  server_.Start();
}

bool LobbyBackend::FindGame(const std::string& key, Game& out) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, game] : games_) {
    if (game.key == key) {
      out = game;
      return true;
    }
  }
  return false;
}

std::string LobbyBackend::Handle(const std::string& function, const httplib::Request& req) {
  const auto game = games_.find(Param(req, "gameId"));
  const bool known = game != games_.end();
  if (function == "CreateNewGame") {
    // Games are never removed, so the count gives a fresh number: the first game is g1 with key
    // K1.
    const std::string n = std::to_string(games_.size() + 1);
    Game g{"g" + n, "K" + n, Param(req, "playerId"), {}, 0};
    games_[g.id] = g;
    return json({{"gameId", g.id}, {"gameKey", g.key}, {"result", true}}).dump();
  }
  if (function == "JoinGame") {
    // With exceptions off, a malformed body yields a discarded value, which the loop skips, ending
    // in result 0.
    const json body = json::parse(req.body, nullptr, false);
    for (auto& [id, g] : games_) {
      if (g.key != Param(req, "gameKey") || body.is_discarded())
        continue;
      const std::string player = body.value("PlayerID", "");
      bool present = false;
      for (const Member& m : g.players)
        present = present || m.id == player;
      // Joining again succeeds without a second entry, and the player keeps the first colour. A
      // new player's colour index is the number already present, so the first gets 0.
      if (!present)
        g.players.push_back(
            {player, body.value("PlayerName", ""), static_cast<int>(g.players.size()), 0});
      return json({{"createdBy", g.createdBy}, {"gameId", g.id}, {"gameKey", g.key}, {"result", 1}})
          .dump();
    }
    return json({{"result", 0}}).dump();
  }
  if (function == "GetPlayersInGame" && known) {
    json list = json::array();
    for (const Member& m : game->second.players)
      list.push_back({{"colorIndex", m.colorIndex},
                      {"playerId", m.id},
                      {"playerName", m.name},
                      {"isOutlaw", m.isOutlaw}});
    return json({{"playerIds", list}}).dump();
  }
  // The status travels as a JSON string, so 1 is sent as "1" with its quotes.
  if (function == "GetGameStatus" && known)
    return json(std::to_string(game->second.status)).dump();
  if (function == "SendSetOutlaw" && known) {
    // Rewrites every member, so choosing a new Outlaw also clears the previous one.
    for (Member& m : game->second.players)
      m.isOutlaw = m.id == Param(req, "playerId") ? 1 : 0;
    return "";
  }
  if (function == "SendUpdateGameStatus" && known &&
      Param(req, "playerId") == game->second.createdBy) {
    game->second.status = std::stoi(Param(req, "status"));
    return "";
  }
  // Every other call (the latest joined game, leaving) has nothing to say here.
  return "";
}

}  // namespace pursuit::testing
