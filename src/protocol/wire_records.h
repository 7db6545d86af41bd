// The records exchanged with the backend: plain data, each field named as its JSON member.
// Decoding and encoding are in wire_codec.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/date_time.h"
#include "protocol/optional_text.h"
#include "protocol/string_map.h"
#include "protocol/utc_instant.h"
#include "protocol/uuid.h"

namespace pursuit {

// Strings, lists and nested records may be absent (a JSON null or no member at all).
using OptionalString = std::optional<std::string>;
template <class T>
using OptionalList = std::optional<std::vector<T>>;
// Any of them, and OptionalText: present or not, and what it holds.
template <class O>
concept MaybeAbsent = requires(const O& v) {
  v.has_value();
  *v;
};

enum class PlayerType : std::int32_t { bountyHunter = 0, outlaw = 1 };
enum class JoinResult : std::int32_t { NotJoined = 0, Joined = 1, Spectate = 2 };

// An answer may bring hundreds of thousands of these, so the time the client never reads is
// kept in one pointer.
struct TimeLocation {
  float x = 0;
  float y = 0;
  float longitude = 0;
  float latitude = 0;
  OptionalText time;
};
static_assert(sizeof(TimeLocation) == 4 * sizeof(float) + sizeof(void*));

struct Player {
  OptionalString id;
  OptionalString playerName;  // Base64 name
  float x = 0;
  float y = 0;
  float longitude = 0;
  float latitude = 0;
  // Filled only in the answer that asks for paths; empty, not absent, when not sent.
  OptionalList<TimeLocation> trace = std::vector<TimeLocation>{};
  float traceLength = 0;  // metres
  OptionalString created;
  PlayerType playertype = PlayerType::bountyHunter;
  std::int32_t outOfBounds = 0;
  OptionalString outOfBoundsSince;
  float direction = 0;  // degrees clockwise from north
  float speed = 0;
  std::int32_t colorIndex = 0;
  std::int32_t isDead = 0;
  UtcInstant speedDirCalcTime = kEarliestDateTime;
  float speedDirX = 0;
  float speedDirY = 0;
};

struct GameData {
  OptionalList<Player> Players;
  float centerX = 0;
  float centerY = 0;
  float centerLatitude = 0;
  float centerLongitude = 0;
  OptionalString gameStarted;  // game-clock timestamp
  OptionalString gameWinnerTeam;
  OptionalString gameWinnerPlayer;  // Base64 name
};

struct ItemResponse {
  Uuid itemId;
  std::int32_t itemType = 0;
  OptionalString ownerId;
  std::int32_t activated = 0;
  UtcInstant activateTime = kEarliestDateTime;
  float latitude = 0;
  float longitude = 0;
  float x = 0;
  float y = 0;
};

struct TryCatchResponse {
  bool found = false;
};

struct StringClass {
  OptionalString gameKey;
};

// Body of joinGame; every member travels as a string, in this order.
struct JoinGameSend {
  std::string PlayerID;
  std::string Type;        // "1": the creator joins its new game; "0": any other join
  std::string PlayerName;  // Base64 name
};

struct GameJoinResponse {
  OptionalString createdBy;
  OptionalString gameId;
  OptionalString gameKey;
  JoinResult result = JoinResult::NotJoined;
};

struct PlayerAndColorIndex {
  std::int32_t colorIndex = 0;
  OptionalString playerId;
  OptionalString playerName;  // Base64 name
  std::int32_t isOutlaw = 0;
};

struct PlayersInGameResponse {
  OptionalList<PlayerAndColorIndex> playerIds;
};

struct GameCreatedResponse {
  OptionalString gameId;
  OptionalString gameKey;
  bool result = false;
};

// A game a watcher follows: found by its code or its id, with nothing that names a player.
struct WatchedGame {
  OptionalString gameId;  // absent when no game has that code or id
  OptionalString gameKey;
  std::int32_t gameStatus = 0;
};

struct GameDto {
  std::int32_t gameStatus = 0;
  OptionalString gameId;
  OptionalString gameKey;
  OptionalString createdBy;
  OptionalString createdByName;  // Base64 name
  OptionalString created;        // game-clock timestamp
  double dist = 0;               // metres
};

struct NearbyGamesResponse {
  OptionalList<GameDto> games;
};

struct StatsResponse {
  std::int32_t playedBountyHunter = 0;
  std::int32_t playedOutlaw = 0;
  std::int32_t wonBounterHunter = 0;  // spelled as the backend spells it
  std::int32_t wonOutlaw = 0;
  float metersTraveled = 0;
};

struct Ping {
  OptionalString Id;
  Uuid pingId;
  std::int32_t pingType = 0;
  UtcInstant created = kEarliestDateTime;
  float x = 0;  // world units
  float y = 0;
};

struct VersionResponse {
  bool forceUpdate = false;
};

}  // namespace pursuit
