// Answer bodies as the backend writes them, of every answer type and of chosen sizes, for the
// benchmarks: every member present, numbers and texts of realistic length.
#pragma once

#include <string>

namespace pursuit::bench {

// A game state of `players` players, each with `points` path points (0: a regular poll). The
// game is decided ("outlaw") when `decided`.
std::string GameStateBody(int players, int points, bool decided = false,
                          const std::string& started = "12/18/2026 8:35:23 PM");
std::string ItemsBody(int items);
std::string PingsBody(int pings);
std::string ParametersBody(int extraKeys);  // the eleven game parameters and more keys
std::string PlayersInGameBody(int players);
std::string NearbyGamesBody(int games);
std::string StringClassBody();
std::string TryCatchBody();
std::string GameJoinBody();
std::string GameCreatedBody();
std::string StatsBody();
std::string GameStatusBody();
std::string VersionBody();

// Answers that cost far more than their size in a naive decoder.
std::string EmptyPlayersBody(std::size_t bytes);     // {"Players":[{},{},...]}
std::string EmptyPathPointsBody(std::size_t bytes);  // {"Players":[{"trace":[{},{},...]}]}
std::string NestedArraysBody(std::size_t bytes);     // {"x":[[[[...]]]]}

// A UUID whose last group is n.
std::string NumberedUuid(int n);

}  // namespace pursuit::bench
