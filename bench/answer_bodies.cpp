/*
 * Builds JSON answer bodies of chosen sizes, with the same arguments giving the same text. Most
 * are assembled as ordered_json, which keeps members in insertion order, and then dumped; small
 * fixed answers are literals, and the bulky ones are appended as plain text. NumberedUuid supplies
 * the ids, so player n has the same id in the game state, the player list and as owner of items.
 * Items, pings and games number from 100000, 200000 and 300000, which keeps their ids apart for
 * counts up to 100000.
 */
#include "answer_bodies.h"

#include <nlohmann/json.hpp>

namespace pursuit::bench {
namespace {

using nlohmann::ordered_json;

// Player 0 alone gets playertype 1, matching isOutlaw in PlayersInGameBody.
ordered_json PlayerJson(int p, int points) {
  ordered_json player = {{"id", NumberedUuid(p)},
                         {"playerName", "UGxheWVyIE51bWJlcg=="},
                         {"x", 1234.5 + p},
                         {"y", -987.25},
                         {"longitude", 11.963431 + p * 0.001},
                         {"latitude", 55.005712},
                         {"trace", ordered_json::array()},
                         {"traceLength", 1530.75},
                         {"created", "2026-12-18T20:35:23.1234567Z"},
                         {"playertype", p == 0 ? 1 : 0},
                         {"outOfBounds", 0},
                         {"outOfBoundsSince", nullptr},
                         {"direction", 123.4},
                         {"speed", 1.5},
                         {"colorIndex", p % 8},
                         {"isDead", 0},
                         {"speedDirCalcTime", "2026-12-18T20:35:23.1234567Z"},
                         {"speedDirX", 0.25},
                         {"speedDirY", -0.5}};
  // The reference stays valid because the loop adds nothing to player itself; a new member could
  // move the stored ones.
  ordered_json& trace = player["trace"];
  for (int i = 0; i < points; ++i) {
    // Each point moves on a little, so the numbers differ: point 2 has x 1236.0 and y -986.25.
    trace.push_back({{"x", 1234.5 + i * 0.75},
                     {"y", -987.25 + i * 0.5},
                     {"longitude", 11.963431 + p * 1e-4 + i * 1e-5},
                     {"latitude", 55.005712 + i * 1e-5},
                     {"time", "2026-12-18T20:35:23Z"}});
  }
  return player;
}

}  // namespace

// Pads n with zeros to the twelve digits of the last group: 42 ends in 000000000042. n must not be
// negative, as the minus sign would land inside the group.
std::string NumberedUuid(int n) {
  const std::string digits = std::to_string(n);
  return "0f8fad5b-d9cb-469f-a165-" + std::string(12 - digits.size(), '0') + digits;
}

std::string GameStateBody(int players, int points, bool decided, const std::string& started) {
  ordered_json game;
  // Set as an array up front, so that zero players give [] and not null.
  game["Players"] = ordered_json::array();
  for (int p = 0; p < players; ++p)
    game["Players"].push_back(PlayerJson(p, points));
  game["centerX"] = 1200.5;
  game["centerY"] = -950.0;
  game["centerLatitude"] = 55.0057;
  game["centerLongitude"] = 11.96343;
  game["gameStarted"] = started;
  game["gameWinnerTeam"] = decided ? "outlaw" : "";
  game["gameWinnerPlayer"] = "";
  return game.dump();
}

std::string ItemsBody(int items) {
  ordered_json list = ordered_json::array();
  for (int i = 0; i < items; ++i) {
    // Owners cycle through players 0 to 7, so item 9 belongs to player 1.
    list.push_back({{"itemId", NumberedUuid(100000 + i)},
                    {"itemType", 0},
                    {"ownerId", NumberedUuid(i % 8)},
                    {"activated", 1},
                    {"activateTime", "2026-12-18T20:40:00.123Z"},
                    {"latitude", 55.0057 + i * 1e-6},
                    {"longitude", 11.96343},
                    {"x", 1234.5},
                    {"y", -987.25}});
  }
  return list.dump();
}

std::string PingsBody(int pings) {
  ordered_json list = ordered_json::array();
  for (int i = 0; i < pings; ++i) {
    // Ids cycle through eight players and types through 0 to 3, while pingId is different for each
    // ping.
    list.push_back({{"Id", NumberedUuid(i % 8)},
                    {"pingId", NumberedUuid(200000 + i)},
                    {"pingType", i % 4},
                    {"created", "2026-12-18T20:41:00Z"},
                    {"x", 12.5 + i * 0.01},
                    {"y", -40.25}});
  }
  return list.dump();
}

std::string ParametersBody(int extraKeys) {
  ordered_json map = {
      {"paramRevealTime", "60"},     {"paramMaxGameTime", "900"},     {"paramGameRadius", "500"},
      {"paramMaxPlayers", "8"},      {"paramGameMode", "Default"},    {"paramHeadStart", "120"},
      {"paramCenterLat", "55.0057"}, {"paramCenterLong", "11.96343"}, {"paramCenterX", "1200.5"},
      {"paramCenterY", "-950"},      {"paramCreatedBy", "QW5uYQ=="}};
  // Written out directly: an ordered_json object searches its keys one by one.
  std::string body = map.dump();
  // Drops the closing brace so that more members can follow; the map is not empty, so each can
  // start with a comma. Two extra keys append ,"extraKey0":"v","extraKey1":"v" before the brace is
  // put back.
  body.pop_back();
  for (int i = 0; i < extraKeys; ++i)
    body += ",\"extraKey" + std::to_string(i) + "\":\"v\"";
  return body + "}";
}

std::string PlayersInGameBody(int players) {
  ordered_json list = ordered_json::array();
  for (int p = 0; p < players; ++p)
    list.push_back({{"colorIndex", p % 8},
                    {"playerId", NumberedUuid(p)},
                    {"playerName", "UGxheWVyIE51bWJlcg=="},
                    {"isOutlaw", p == 0 ? 1 : 0}});
  // A single pair starting with a string becomes an object with one member.
  return ordered_json{{"playerIds", list}}.dump();
}

std::string NearbyGamesBody(int games) {
  ordered_json list = ordered_json::array();
  for (int g = 0; g < games; ++g)
    list.push_back({{"gameStatus", 0},
                    {"gameId", NumberedUuid(300000 + g)},
                    {"gameKey", "K7Q2"},
                    {"createdBy", NumberedUuid(g)},
                    {"createdByName", "QW5uYQ=="},
                    {"created", "12/18/2026 8:35:23 PM"},
                    {"dist", 123.456789}});
  return ordered_json{{"games", list}}.dump();
}

std::string StringClassBody() {
  return R"({"gameKey":"K7Q2"})";
}
std::string TryCatchBody() {
  return R"({"found":true})";
}
// Uses the id of the first game in NearbyGamesBody. Here result is a number, in GameCreatedBody a
// boolean.
std::string GameJoinBody() {
  return ordered_json{{"createdBy", NumberedUuid(1)},
                      {"gameId", NumberedUuid(300000)},
                      {"gameKey", "K7Q2"},
                      {"result", 1}}
      .dump();
}
std::string GameCreatedBody() {
  return ordered_json{{"gameId", NumberedUuid(300000)}, {"gameKey", "K7Q2"}, {"result", true}}
      .dump();
}
std::string StatsBody() {
  return R"({"playedBountyHunter":12,"playedOutlaw":3,"wonBounterHunter":7,"wonOutlaw":1,)"
         R"("metersTraveled":45678.5})";
}
std::string GameStatusBody() {
  // The quotes belong to the body: the whole answer is one JSON string.
  return R"("1")";
}
std::string VersionBody() {
  return R"({"forceUpdate":false})";
}

// Comes within one byte of the requested size once bytes is at least 15. For 20, the 12-byte
// opening grows to 15 and the 4-byte ending makes 19. The last element is added apart, so no comma
// trails.
std::string EmptyPlayersBody(std::size_t bytes) {
  std::string body = R"({"Players":[)";
  while (body.size() + 5 < bytes)
    body += "{},";
  body += "{}]}";
  return body;
}

// Works like EmptyPlayersBody with a 22-byte opening and a 6-byte ending: 30 requested bytes give
// 31.
std::string EmptyPathPointsBody(std::size_t bytes) {
  std::string body = R"({"Players":[{"trace":[)";
  while (body.size() + 7 < bytes)
    body += "{},";
  body += "{}]}]}";
  return body;
}

std::string NestedArraysBody(std::size_t bytes) {
  // bytes must be at least 10: below 8 the unsigned subtraction wraps, and 8 or 9 leave x without
  // a value. For 20 the depth is 6 and the body has 18 bytes.
  const std::size_t depth = (bytes - 8) / 2;
  return R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

}  // namespace pursuit::bench
