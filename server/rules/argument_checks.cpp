/*
 * Turns a request's text arguments into checked values: each check returns the value in the form
 * the rules use, or throws through Refuse, so a caller that gets a result need not test it again.
 * Nothing is clamped or repaired.
 */
#include "rules/argument_checks.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "protocol/number_format.h"
#include "protocol/uuid.h"
#include "rules/request_refused.h"

namespace pursuit {
namespace {

[[noreturn]] void Refuse(std::string_view name, const std::string& what) {
  throw BadRequest(std::string(name) + ": " + what);
}

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

std::string CheckUuid(std::string_view name, std::string_view text) {
  const auto uuid = Uuid::Parse(text);
  if (!uuid)
    Refuse(name, "not a UUID");
  return uuid->ToString();
}

double CheckNumber(std::string_view name, std::string_view text, double min, double max) {
  auto value = ParseDecimal(text, '.');
  // Tried only after the point form fails, so "79,8" gives 79.8.
  if (!value)
    value = ParseDecimal(text, ',');
  // A NaN would pass the range test, as both of its comparisons are false; it is refused here
  // first.
  if (!value || !std::isfinite(*value))
    Refuse(name, "not a number");
  if (*value < min || *value > max)
    Refuse(name, "out of range");
  return *value;
}

std::int64_t CheckWhole(std::string_view name, std::string_view text, std::int64_t min,
                        std::int64_t max) {
  const auto value = ParseWholeNumber(text);
  if (!value)
    Refuse(name, "not a whole number");
  if (*value < min || *value > max)
    Refuse(name, "out of range");
  return *value;
}

std::string CheckBase64Name(std::string_view name, std::string_view text) {
  if (text.empty() || text.size() > kMaxNameLength || text.size() % 4 != 0)
    Refuse(name, "not a Base64 name");
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      ++padding;
      continue;
    }
    // Once a '=' was seen only more of them may follow: "QQ==" passes, "Q=Q=" does not.
    if (padding > 0 || !IsBase64Character(c))
      Refuse(name, "not a Base64 name");
  }
  if (padding > 2)
    Refuse(name, "not a Base64 name");
  return std::string(text);
}

std::string CheckShortText(std::string_view name, std::string_view text) {
  if (text.empty() || text.size() > kMaxNameLength)
    Refuse(name, "empty or too long");
  // Bytes above 0x7f fail whether char is signed or not: as negative values they lie below 0x20,
  // otherwise above 0x7e.
  for (char c : text)
    if (c < 0x20 || c > 0x7e)
      Refuse(name, "not printable text");
  return std::string(text);
}

std::string QuotedForRefusal(std::string_view text) {
  // The limit counts the client's bytes; escapes can make the quoted text longer than 40.
  const bool cut = text.size() > kMaxQuotedBytes;
  // A cut through a UTF-8 sequence, or bytes that never were UTF-8, become U+FFFD.
  const std::string quoted = nlohmann::json(std::string(text.substr(0, kMaxQuotedBytes)))
                                 .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return cut ? quoted + "..." : quoted;
}

}  // namespace pursuit
