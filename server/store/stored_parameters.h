// A game's parameters as both stores keep them: one JSON object of texts in one column, in the
// order the creator gave them.
#pragma once

#include <string>

#include "protocol/string_map.h"

namespace pursuit {

std::string EncodeParameters(const StringMap& parameters);
// Throws nlohmann::json::exception when the column does not hold such an object.
StringMap DecodeParameters(const std::string& text);

}  // namespace pursuit
