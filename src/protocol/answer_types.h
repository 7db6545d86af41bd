// Every record type an answer is decoded into, as one list for the code that is instantiated
// once per answer type: X(T) is applied to each.
#pragma once

#define PURSUIT_FOR_EACH_ANSWER_TYPE(X) \
  X(GameData)                           \
  X(std::vector<ItemResponse>)          \
  X(StringMap)                          \
  X(StringClass)                        \
  X(TryCatchResponse)                   \
  X(GameJoinResponse)                   \
  X(PlayersInGameResponse)              \
  X(GameCreatedResponse)                \
  X(WatchedGame)                        \
  X(NearbyGamesResponse)                \
  X(StatsResponse)                      \
  X(std::string)                        \
  X(std::vector<Ping>)                  \
  X(VersionResponse)
