// The floor every answer is measured against: nlohmann's SAX parser over the bytes with a
// handler that does nothing, so the lexing and the syntax checks alone.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace pursuit::bench {

struct EmptySaxHandler {
  using json = nlohmann::json;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const json::string_t&) { return true; }
  bool string(json::string_t&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }
};

inline bool Tokenize(const std::string& body) {
  EmptySaxHandler handler;
  return nlohmann::json::sax_parse(body.begin(), body.end(), &handler);
}

}  // namespace pursuit::bench
