// The creation body: the eleven game parameters, checked, read into the game's settings and
// stored in the client's order with "." as the decimal separator.
#pragma once

#include "protocol/string_map.h"
#include "store/store_records.h"

namespace pursuit {

struct GameParameters {
  StringMap stored;
  GameSettings settings;
  std::string createdByName;  // Base64
};

// Throws BadRequest for a missing, unknown or out-of-range parameter.
GameParameters CheckGameParameters(const StringMap& body);

}  // namespace pursuit
