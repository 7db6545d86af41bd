// Numbers as text: the invariant form of positions sent to the backend, and the device's number
// format (its decimal separator) for the few values a player types or reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pursuit {

inline constexpr char kInvariantDecimalSeparator = '.';

// The general format with at most `significantDigits` digits: no group separators, no
// trailing zeros, exponent notation ("1E-05", "1.234568E+07") only when the decimal exponent is
// -5 or below or at least `significantDigits` (so 0.0001 stays fixed and 0.00001 is 1E-05). Zero of
// either sign is "0"; NaN and the infinities are "NaN", "Infinity" and "-Infinity".
std::string FormatGeneral(double value, int significantDigits,
                          char decimalSeparator = kInvariantDecimalSeparator);
// A position for the backend: a 32-bit float in the invariant general format, 7 digits.
std::string FormatPosition(float value);
// Exactly `decimals` decimals (0 to 30), halves rounded away from zero; a result that rounds to
// zero carries no minus sign.
std::string FormatFixed(double value, int decimals,
                        char decimalSeparator = kInvariantDecimalSeparator);

// A decimal number in the given format: blanks around it and a leading sign allowed, at most
// one decimal separator, an optional exponent; no group separators. Out of range: nothing.
std::optional<double> ParseDecimal(std::string_view text, char decimalSeparator);
// A decimal number written with either separator, for text whose writer's number format is not
// known (game parameters typed on another device) or that a field accepts in both: none of these
// values has group separators, so "79,8" and "79.8" are the same number.
std::optional<double> ParseEitherDecimal(std::string_view text);
// A whole 32-bit number: blanks around it and a leading sign allowed, digits only.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

}  // namespace pursuit
