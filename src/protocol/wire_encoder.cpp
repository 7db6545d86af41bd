#include "protocol/wire_encoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "protocol/date_time.h"

namespace pursuit {
namespace {

using Json = nlohmann::ordered_json;

// The shortest decimal that reads back as the same float: 37.77412, not 37.77412033081055.
// (By hand: the browser build's libc++ has no std::to_chars for floating point.)
Json Num(float v) {
  if (!std::isfinite(v))
    return 0;
  // The fewest digits that read back as v (libc++ 13, the browser build's, has no
  // floating-point std::to_chars).
  char buffer[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buffer, nullptr) == v)
      break;
  }
  return std::strtod(buffer, nullptr);
}

Json Text(const OptionalString& s) {
  return s ? Json(*s) : Json(nullptr);
}
Json Time(UtcInstant t) {
  return FormatIsoDateTime(t);
}

template <class T, class F>
Json List(const OptionalList<T>& list, F&& each) {
  if (!list)
    return nullptr;
  Json a = Json::array();
  for (const auto& e : *list)
    a.push_back(each(e));
  return a;
}

Json ToJson(const TimeLocation& r) {
  return {{"x", Num(r.x)},
          {"y", Num(r.y)},
          {"longitude", Num(r.longitude)},
          {"latitude", Num(r.latitude)},
          {"time", Text(r.time)}};
}

Json ToJson(const Player& r) {
  return {{"id", Text(r.id)},
          {"playerName", Text(r.playerName)},
          {"x", Num(r.x)},
          {"y", Num(r.y)},
          {"longitude", Num(r.longitude)},
          {"latitude", Num(r.latitude)},
          {"trace", List(r.trace, [](const TimeLocation& t) { return ToJson(t); })},
          {"traceLength", Num(r.traceLength)},
          {"created", Text(r.created)},
          {"playertype", static_cast<std::int32_t>(r.playertype)},
          {"outOfBounds", r.outOfBounds},
          {"outOfBoundsSince", Text(r.outOfBoundsSince)},
          {"direction", Num(r.direction)},
          {"speed", Num(r.speed)},
          {"colorIndex", r.colorIndex},
          {"isDead", r.isDead},
          {"speedDirCalcTime", Time(r.speedDirCalcTime)},
          {"speedDirX", Num(r.speedDirX)},
          {"speedDirY", Num(r.speedDirY)}};
}

Json ToJson(const ItemResponse& r) {
  return {{"itemId", r.itemId.ToString()},
          {"itemType", r.itemType},
          {"ownerId", Text(r.ownerId)},
          {"activated", r.activated},
          {"activateTime", Time(r.activateTime)},
          {"latitude", Num(r.latitude)},
          {"longitude", Num(r.longitude)},
          {"x", Num(r.x)},
          {"y", Num(r.y)}};
}

Json ToJson(const PlayerAndColorIndex& r) {
  return {{"colorIndex", r.colorIndex},
          {"playerId", Text(r.playerId)},
          {"playerName", Text(r.playerName)},
          {"isOutlaw", r.isOutlaw}};
}

Json ToJson(const GameDto& r) {
  return {{"gameStatus", r.gameStatus},
          {"gameId", Text(r.gameId)},
          {"gameKey", Text(r.gameKey)},
          {"createdBy", Text(r.createdBy)},
          {"createdByName", Text(r.createdByName)},
          {"created", Text(r.created)},
          {"dist", std::isfinite(r.dist) ? r.dist : 0.0}};
}

Json ToJson(const Ping& r) {
  return {{"Id", Text(r.Id)},       {"pingId", r.pingId.ToString()},
          {"pingType", r.pingType}, {"created", Time(r.created)},
          {"x", Num(r.x)},          {"y", Num(r.y)}};
}

std::string Dump(const Json& j) {
  // Names arrive from clients as Base64, but a stored text is never trusted to be UTF-8.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string EncodeAnswer(const GameData& r) {
  return Dump({{"Players", List(r.Players, [](const Player& p) { return ToJson(p); })},
               {"centerX", Num(r.centerX)},
               {"centerY", Num(r.centerY)},
               {"centerLatitude", Num(r.centerLatitude)},
               {"centerLongitude", Num(r.centerLongitude)},
               {"gameStarted", Text(r.gameStarted)},
               {"gameWinnerTeam", Text(r.gameWinnerTeam)},
               {"gameWinnerPlayer", Text(r.gameWinnerPlayer)}});
}

std::string EncodeAnswer(const std::vector<ItemResponse>& r) {
  Json a = Json::array();
  for (const auto& e : r)
    a.push_back(ToJson(e));
  return Dump(a);
}

std::string EncodeAnswer(const TryCatchResponse& r) {
  return Dump({{"found", r.found}});
}

std::string EncodeAnswer(const StringClass& r) {
  return Dump({{"gameKey", Text(r.gameKey)}});
}

std::string EncodeAnswer(const GameJoinResponse& r) {
  return Dump({{"createdBy", Text(r.createdBy)},
               {"gameId", Text(r.gameId)},
               {"gameKey", Text(r.gameKey)},
               {"result", static_cast<std::int32_t>(r.result)}});
}

std::string EncodeAnswer(const PlayersInGameResponse& r) {
  return Dump(
      {{"playerIds", List(r.playerIds, [](const PlayerAndColorIndex& p) { return ToJson(p); })}});
}

std::string EncodeAnswer(const GameCreatedResponse& r) {
  return Dump({{"gameId", Text(r.gameId)}, {"gameKey", Text(r.gameKey)}, {"result", r.result}});
}

std::string EncodeAnswer(const NearbyGamesResponse& r) {
  return Dump({{"games", List(r.games, [](const GameDto& g) { return ToJson(g); })}});
}

std::string EncodeAnswer(const StatsResponse& r) {
  return Dump({{"playedBountyHunter", r.playedBountyHunter},
               {"playedOutlaw", r.playedOutlaw},
               {"wonBounterHunter", r.wonBounterHunter},
               {"wonOutlaw", r.wonOutlaw},
               {"metersTraveled", Num(r.metersTraveled)}});
}

std::string EncodeAnswer(const std::vector<Ping>& r) {
  Json a = Json::array();
  for (const auto& e : r)
    a.push_back(ToJson(e));
  return Dump(a);
}

std::string EncodeAnswer(const VersionResponse& r) {
  return Dump({{"forceUpdate", r.forceUpdate}});
}

std::string EncodeAnswer(const StringMap& r) {
  Json o = Json::object();
  for (const auto& [key, value] : r)
    o[key] = value;
  return Dump(o);
}

std::string EncodeAnswer(const std::string& text) {
  return Dump(Json(text));
}

}  // namespace pursuit
