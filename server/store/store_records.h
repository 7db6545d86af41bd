// What the backend keeps: games, their players and paths, items, pings and the statistics,
// as plain rows. Times are UTC instants; every timer of a game is computed from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/utc_instant.h"

namespace pursuit {

enum class GameStatus : std::int32_t { lobby = 0, playing = 1, over = 2 };

// The numbers of a game's parameter map, read once when the game is made.
struct GameSettings {
  double revealTime = 60;     // seconds between reveals
  double maxGameTime = 900;   // seconds
  std::int32_t radius = 500;  // metres
  std::int32_t maxPlayers = 8;
  std::int32_t headStart = 120;  // seconds
  double centerLat = 0;
  double centerLong = 0;
  double centerX = 0;
  double centerY = 0;

  bool operator==(const GameSettings&) const = default;
};

struct GameRow {
  std::string id;  // lower-case UUID text
  std::string code;
  GameStatus status = GameStatus::lobby;
  std::string createdBy;      // client id
  std::string createdByName;  // Base64 name
  UtcInstant createdAt{};
  std::optional<UtcInstant> startedAt;  // whole seconds, as the game clock shows it
  std::optional<UtcInstant> endedAt;
  // As stored, EncodeParameters of the map (decimal points, whole numbers where the client
  // needs them): only the parameters request decodes it, every other one reads `settings`.
  std::string parameters;
  GameSettings settings;
  std::string winnerTeam;    // "", "outlaw" or "bountyHunters"
  std::string winnerPlayer;  // Base64 name of the catcher, or ""
  std::string followingGameId;

  bool operator==(const GameRow&) const = default;
};

struct PlayerRow {
  std::string gameId;
  std::string playerId;    // client id
  std::string playerName;  // Base64 name
  std::int32_t colorIndex = 0;
  std::int64_t joinOrder = 0;  // rises with every join, across all games
  bool isOutlaw = false;
  UtcInstant joinedAt{};
  // The last report; none before the first.
  std::optional<UtcInstant> reportedAt;
  double x = 0;
  double y = 0;
  double latitude = 0;
  double longitude = 0;
  // From the last two reports at different places.
  double speed = 0;      // metres per second
  double direction = 0;  // degrees clockwise from north
  std::optional<UtcInstant> speedDirCalcTime;
  double speedDirX = 0;  // metres per second east
  double speedDirY = 0;  // metres per second north
  std::optional<UtcInstant> outOfBoundsSince;
  // Set when a rule that needs a report to notice it (a bomb, a long silence, a long time
  // outside) made the player dead; deaths a clock alone decides are computed when asked.
  std::optional<UtcInstant> deadAt;
  double traceLength = 0;  // metres, of the full path

  bool operator==(const PlayerRow&) const = default;
};

struct TracePoint {
  double x = 0;
  double y = 0;
  double latitude = 0;
  double longitude = 0;
  UtcInstant time{};

  bool operator==(const TracePoint&) const = default;
};

struct ItemRow {
  std::string itemId;  // lower-case UUID text
  std::string gameId;
  std::string ownerId;
  std::int32_t itemType = 0;  // 0: the poison bomb
  UtcInstant dueAt{};         // the owner holds it from here on
  std::optional<UtcInstant> activatedAt;
  double latitude = 0;
  double longitude = 0;
  double x = 0;
  double y = 0;

  bool operator==(const ItemRow&) const = default;
};

struct PingRow {
  std::string pingId;  // lower-case UUID text
  std::string gameId;
  std::string playerId;
  std::int32_t pingType = 0;
  double x = 0;  // world units
  double y = 0;
  UtcInstant created{};

  bool operator==(const PingRow&) const = default;
};

struct GameCounts {
  std::int64_t open = 0;
  std::int64_t running = 0;
  std::int64_t playersRunning = 0;
};

struct StatsRow {
  std::int32_t playedBountyHunter = 0;
  std::int32_t playedOutlaw = 0;
  std::int32_t wonBountyHunter = 0;
  std::int32_t wonOutlaw = 0;
  double metersTraveled = 0;
};

// Where a game is played: the centre and radius of its circle, for the map tiles the server may
// fetch.
struct PlayArea {
  double latitude = 0;
  double longitude = 0;
  double radius = 0;  // metres

  bool operator==(const PlayArea&) const = default;
};

// A rectangle of plane coordinates, for the open games near a point.
struct PlaneBox {
  double minX = 0;
  double maxX = 0;
  double minY = 0;
  double maxY = 0;
};

}  // namespace pursuit
