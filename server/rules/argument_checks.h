// The checks every argument of a request passes before a rule sees it; each failure is a
// BadRequest naming the argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pursuit {

// The most bytes a Base64 name, a game mode or a device id may have.
inline constexpr std::size_t kMaxNameLength = 256;

// A UUID in either letter case; returned in lower case.
std::string CheckUuid(std::string_view name, std::string_view text);
// A finite decimal number within [min, max], with "." or "," as its decimal separator (a
// device with a decimal comma writes "79,8").
double CheckNumber(std::string_view name, std::string_view text, double min, double max);
// A whole number within [min, max].
std::int64_t CheckWhole(std::string_view name, std::string_view text, std::int64_t min,
                        std::int64_t max);
// Standard Base64 with padding, at most kMaxNameLength characters, not empty.
std::string CheckBase64Name(std::string_view name, std::string_view text);
// Printable ASCII, 1 to kMaxNameLength characters.
std::string CheckShortText(std::string_view name, std::string_view text);

// A client's text (a JSON key) as a refusal quotes it: a JSON string of its first
// kMaxQuotedBytes bytes, "..." after it when cut, so that no new line or markup comes through.
inline constexpr std::size_t kMaxQuotedBytes = 40;
std::string QuotedForRefusal(std::string_view text);

}  // namespace pursuit
