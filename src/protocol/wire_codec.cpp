/*
 * Turns records into JSON in two steps: the ToJson overloads build an ordered_json tree, and Dump
 * prints it. Records are walked through ForEachField, and lists and optional values call ToJson
 * again on what they hold. The ordered tree keeps members in the order they were added.
 */
#include "protocol/wire_codec.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <vector>

#include "protocol/answer_types.h"
#include "protocol/wire_fields.h"

namespace pursuit {
namespace {

// Records to JSON: the debug text of a decoded answer and the POST bodies.

using ordered_json = nlohmann::ordered_json;

ordered_json ToJson(float v) {
  return v;
}
ordered_json ToJson(double v) {
  return v;
}
ordered_json ToJson(std::int32_t v) {
  return v;
}
ordered_json ToJson(bool v) {
  return v;
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
ordered_json ToJson(E v) {
  return static_cast<std::int32_t>(v);
}
ordered_json ToJson(const Uuid& v) {
  return v.ToString();
}
ordered_json ToJson(const UtcInstant& v) {
  return FormatIsoDateTime(v);
}
ordered_json ToJson(std::string_view v) {
  return v;
}
ordered_json ToJson(const StringMap& map) {
  ordered_json out = ordered_json::object();
  for (const auto& [key, value] : map)
    out[key] = value;
  return out;
}
// Declared before the record overload because a value made only of std types gives
// argument-dependent lookup no way into this namespace.
template <MaybeAbsent O>
ordered_json ToJson(const O& v);
template <class T>
ordered_json ToJson(const std::vector<T>& list);

template <class R, std::enable_if_t<IsRecord<R>::value, int> = 0>
ordered_json ToJson(const R& record) {
  ordered_json out = ordered_json::object();
  // The field tables take a mutable record. The cast removes const only for that call, as the
  // visitor sees each field as const.
  ForEachField(const_cast<R&>(record),
               [&](const char* name, const auto& field) { out[name] = ToJson(field); });
  return out;
}

template <class T>
ordered_json ToJson(const std::vector<T>& list) {
  ordered_json out = ordered_json::array();
  for (const auto& e : list)
    out.push_back(ToJson(e));
  return out;
}

// Absent strings, lists and records are null.
template <MaybeAbsent O>
ordered_json ToJson(const O& v) {
  return v.has_value() ? ToJson(*v) : ordered_json(nullptr);
}

std::string Dump(const ordered_json& j) {
  // Strings are valid UTF-8 after decoding; replace guards what callers put in bodies.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

template <class T>
std::string AnswerText(const std::optional<T>& answer) {
  // Text goes out without quotes, so an absent answer and the text "null" look alike here.
  if constexpr (std::is_same_v<T, std::string>) {
    return answer ? *answer : "null";
  } else {
    return Dump(ToJson(answer));
  }
}

std::string EncodeBody(const JoinGameSend& body) {
  return Dump(ToJson(body));
}

std::string EncodeBody(const StringMap& body) {
  return Dump(ToJson(body));
}

#define PURSUIT_ANSWER_TYPE(T) template std::string AnswerText<T>(const std::optional<T>& answer);

// The template's body is visible only in this file, so each answer type needs its instantiation
// here to link elsewhere.
PURSUIT_FOR_EACH_ANSWER_TYPE(PURSUIT_ANSWER_TYPE)

#undef PURSUIT_ANSWER_TYPE

}  // namespace pursuit
