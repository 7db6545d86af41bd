// The cross-scene state of one engine: what carries the chosen game from the menu into the game
// scene. Each engine owns one, so two engines have two and a new engine starts clean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/vector_math.h"
#include "protocol/date_time.h"
#include "protocol/string_map.h"
#include "protocol/wire_records.h"

namespace pursuit {

// The fields keep the names their components gave them (main thread only).
struct Session {
  // Of MenuScript.
  std::string joinedGameId;
  bool isClientGameCreator = false;
  StringMap gameParameters;
  bool gameCreatorIsRestarting = false;
  std::string autoJoinNewGame;

  // Of WatchScript: the code or game id a watch link names.
  std::string watchKey;

  // Of ClientScript: written by the game scene, and ID by the lobby.
  bool mapNeedsCentering = true;
  float mapZoom = 14;
  std::optional<std::string> ID;
  UtcInstant startTime = kEarliestDateTime;
  std::optional<StringMap> parameters;
  std::int32_t itemCount = 0;

  // Of PlayersJoinedScript: the lobby's players and palette, which also colour the pings.
  std::vector<PlayerAndColorIndex> players;
  std::vector<Color> playerColors;

  static Session& Of(Engine& engine) { return engine.Local<Session>(); }
};

}  // namespace pursuit
