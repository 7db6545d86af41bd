// The field tables of the wire records: every record's members by name, in declaration order.
// Shared by the answer decoder and the writer of the debug text and the POST bodies.
#pragma once

#include <type_traits>
#include <utility>

#include "protocol/wire_records.h"

namespace pursuit {

// Calls f once per member with its name and a reference to the field. The reference is not const,
// so one table serves a decoder that fills fields and a writer that reads them; f must accept
// every field type of the record. A new member belongs here and in the answer encoder too, at the
// same place.
template <class F>
void ForEachField(TimeLocation& r, F&& f) {
  f("x", r.x);
  f("y", r.y);
  f("longitude", r.longitude);
  f("latitude", r.latitude);
  f("time", r.time);
}

// trace hands f an optional list of further records, so f has to descend into it. playertype
// arrives as the enum itself, where the answer encoder casts it to a number first.
template <class F>
void ForEachField(Player& r, F&& f) {
  f("id", r.id);
  f("playerName", r.playerName);
  f("x", r.x);
  f("y", r.y);
  f("longitude", r.longitude);
  f("latitude", r.latitude);
  f("trace", r.trace);
  f("traceLength", r.traceLength);
  f("created", r.created);
  f("playertype", r.playertype);
  f("outOfBounds", r.outOfBounds);
  f("outOfBoundsSince", r.outOfBoundsSince);
  f("direction", r.direction);
  f("speed", r.speed);
  f("colorIndex", r.colorIndex);
  f("isDead", r.isDead);
  f("speedDirCalcTime", r.speedDirCalcTime);
  f("speedDirX", r.speedDirX);
  f("speedDirY", r.speedDirY);
}

template <class F>
void ForEachField(GameData& r, F&& f) {
  f("Players", r.Players);
  f("centerX", r.centerX);
  f("centerY", r.centerY);
  f("centerLatitude", r.centerLatitude);
  f("centerLongitude", r.centerLongitude);
  f("gameStarted", r.gameStarted);
  f("gameWinnerTeam", r.gameWinnerTeam);
  f("gameWinnerPlayer", r.gameWinnerPlayer);
}

// itemId is a Uuid that cannot be absent, while ownerId is optional text, so f meets both kinds of
// id.
template <class F>
void ForEachField(ItemResponse& r, F&& f) {
  f("itemId", r.itemId);
  f("itemType", r.itemType);
  f("ownerId", r.ownerId);
  f("activated", r.activated);
  f("activateTime", r.activateTime);
  f("latitude", r.latitude);
  f("longitude", r.longitude);
  f("x", r.x);
  f("y", r.y);
}

template <class F>
void ForEachField(TryCatchResponse& r, F&& f) {
  f("found", r.found);
}

template <class F>
void ForEachField(StringClass& r, F&& f) {
  f("gameKey", r.gameKey);
}

// A record that is sent: its fields are plain strings, so f sees no optional here.
template <class F>
void ForEachField(JoinGameSend& r, F&& f) {
  f("PlayerID", r.PlayerID);
  f("Type", r.Type);
  f("PlayerName", r.PlayerName);
}

// result is an enum here but a bool in GameCreatedResponse, so the shared name does not mean a
// shared type.
template <class F>
void ForEachField(GameJoinResponse& r, F&& f) {
  f("createdBy", r.createdBy);
  f("gameId", r.gameId);
  f("gameKey", r.gameKey);
  f("result", r.result);
}

template <class F>
void ForEachField(PlayerAndColorIndex& r, F&& f) {
  f("colorIndex", r.colorIndex);
  f("playerId", r.playerId);
  f("playerName", r.playerName);
  f("isOutlaw", r.isOutlaw);
}

template <class F>
void ForEachField(PlayersInGameResponse& r, F&& f) {
  f("playerIds", r.playerIds);
}

template <class F>
void ForEachField(GameCreatedResponse& r, F&& f) {
  f("gameId", r.gameId);
  f("gameKey", r.gameKey);
  f("result", r.result);
}

template <class F>
void ForEachField(WatchedGame& r, F&& f) {
  f("gameId", r.gameId);
  f("gameKey", r.gameKey);
  f("gameStatus", r.gameStatus);
}

// dist is the one double in these tables; the other fractional fields are floats.
template <class F>
void ForEachField(GameDto& r, F&& f) {
  f("gameStatus", r.gameStatus);
  f("gameId", r.gameId);
  f("gameKey", r.gameKey);
  f("createdBy", r.createdBy);
  f("createdByName", r.createdByName);
  f("created", r.created);
  f("dist", r.dist);
}

template <class F>
void ForEachField(NearbyGamesResponse& r, F&& f) {
  f("games", r.games);
}

template <class F>
void ForEachField(StatsResponse& r, F&& f) {
  f("playedBountyHunter", r.playedBountyHunter);
  f("playedOutlaw", r.playedOutlaw);
  f("wonBounterHunter", r.wonBounterHunter);
  f("wonOutlaw", r.wonOutlaw);
  f("metersTraveled", r.metersTraveled);
}

// Id and pingId differ by more than letter case, so a match that ignores case cannot mix them up.
template <class F>
void ForEachField(Ping& r, F&& f) {
  f("Id", r.Id);
  f("pingId", r.pingId);
  f("pingType", r.pingType);
  f("created", r.created);
  f("x", r.x);
  f("y", r.y);
}

template <class F>
void ForEachField(VersionResponse& r, F&& f) {
  f("forceUpdate", r.forceUpdate);
}

// Accepts any field and does nothing. It exists so that IsRecord can spell out a complete
// ForEachField call, which is only type-checked and never run.
struct IgnoreField {
  template <class T>
  void operator()(const char*, T&) const {}
};
// The answer for every type without a field table, such as float or std::vector<Ping>.
template <class T, class = void>
struct IsRecord : std::false_type {};
// Chosen when the ForEachField call compiles for T; otherwise substitution fails quietly and the
// general template stays. IsRecord<Ping> is true, so giving a type a table is all it takes to make
// it a record.
template <class T>
struct IsRecord<T, std::void_t<decltype(ForEachField(std::declval<T&>(), IgnoreField{}))>>
    : std::true_type {};

}  // namespace pursuit
