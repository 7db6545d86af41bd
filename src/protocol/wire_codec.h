// Answer bodies to records and records to JSON, by the protocol's JSON rules: members matched
// by name (then ignoring letter case), the later member winning, unknown members ignored,
// nulls only for strings, lists and records, an empty body as no record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/answer_limits.h"
#include "protocol/wire_records.h"

namespace pursuit {

template <class T>
struct Decoded {
  bool ok = false;
  std::optional<T> value;  // no record: an empty body or a JSON null
  std::string error;       // why it failed
  std::string warning;     // what a limit left out, empty when nothing was
};

// Containers nested deeper than this fail the answer (the records need five levels).
inline constexpr std::size_t kMaxAnswerDepth = 64;

// T is one of the answer types: a record of wire_records.h, a std::vector of ItemResponse or
// Ping, the game-parameter StringMap, or std::string for a bare text answer. The bytes are
// read as UTF-8 (invalid sequences become U+FFFD). Time and memory are linear in the body's
// size: values go from the tokenizer straight into their fields.
template <class T>
Decoded<T> DecodeAnswer(std::string_view body, const AnswerLimits& limits = {});

// The text form of a decoded answer for the debug log: compact JSON of every field, a bare
// text as itself, "null" for no record.
template <class T>
std::string AnswerText(const std::optional<T>& answer);

// POST bodies: one compact JSON object, members in order, every value a string.
std::string EncodeBody(const JoinGameSend& body);
std::string EncodeBody(const StringMap& body);

}  // namespace pursuit
