/*
 * Turns a parameter map into the text of one JSON object and back again.
 */
#include "store/stored_parameters.h"

#include <nlohmann/json.hpp>

namespace pursuit {

std::string EncodeParameters(const StringMap& parameters) {
  // The ordered type keeps insertion order; plain json would sort the keys by name.
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  for (const auto& [key, value] : parameters)
    doc[key] = value;
  return doc.dump();
}

StringMap DecodeParameters(const std::string& text) {
  StringMap parameters;
  const auto doc = nlohmann::ordered_json::parse(text);
  for (const auto& [key, value] : doc.items())
    parameters.Set(key, value.get<std::string>());
  return parameters;
}

}  // namespace pursuit
