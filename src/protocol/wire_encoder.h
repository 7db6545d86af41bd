// Records to answer bodies, as the backend writes them: one compact JSON value, members in
// the records' declaration order, 32-bit floats in a short text that reads back as the same
// float, date-times in ISO 8601 with "Z", UUIDs in lower case, absent strings and lists as null.
#pragma once

#include <string>
#include <vector>

#include "protocol/wire_records.h"

namespace pursuit {

std::string EncodeAnswer(const GameData& r);
std::string EncodeAnswer(const std::vector<ItemResponse>& r);
std::string EncodeAnswer(const TryCatchResponse& r);
std::string EncodeAnswer(const StringClass& r);
std::string EncodeAnswer(const GameJoinResponse& r);
std::string EncodeAnswer(const PlayersInGameResponse& r);
std::string EncodeAnswer(const GameCreatedResponse& r);
std::string EncodeAnswer(const WatchedGame& r);
std::string EncodeAnswer(const NearbyGamesResponse& r);
std::string EncodeAnswer(const StatsResponse& r);
std::string EncodeAnswer(const std::vector<Ping>& r);
std::string EncodeAnswer(const VersionResponse& r);
// The game-parameter map: a JSON object of strings in the map's order.
std::string EncodeAnswer(const StringMap& r);
// A bare text answer (the game status): a JSON string.
std::string EncodeAnswer(const std::string& text);

}  // namespace pursuit
