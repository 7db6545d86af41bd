/*
 * Writes and reads numbers without depending on the device's locale settings: the caller passes
 * the decimal separator. The formatters let snprintf produce plain digits, then place the
 * separator, sign and exponent themselves. The parsers accept a fixed grammar over the whole
 * trimmed text and return nothing for anything else.
 */
#include "protocol/number_format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pursuit {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatGeneral(double value, int significantDigits, char decimalSeparator) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0)
    return "0";
  if (significantDigits < 1)
    significantDigits = 1;
  // "%.*e" rounds to the wanted digits and gives the decimal exponent after rounding.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", significantDigits - 1, std::fabs(value));
  std::string digits;
  const char* p = buffer;
  // Collects the digits alone and stops at the "e", where the exponent begins.
  for (; *p != 'e'; ++p) {
    if (IsDigit(*p))
      digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  // The exponent is the one after rounding, so at 7 digits 9999999.6 becomes 1E+07.
  if (exponent < -4 || exponent >= significantDigits) {
    out += digits[0];
    if (digits.size() > 1) {
      out += decimalSeparator;
      out.append(digits, 1);
    }
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += e;
  } else if (exponent < 0) {
    out += '0';
    out += decimalSeparator;
    // The zeros between separator and first digit: exponent -4 needs three, as in 0.0001.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // Stripped zeros that belong to the whole part are put back: 1500 has digits "15" and four
    // whole places.
    if (digits.size() <= whole) {
      out += digits;
      out.append(whole - digits.size(), '0');
    } else {
      out.append(digits, 0, whole);
      out += decimalSeparator;
      out.append(digits, whole);
    }
  }
  return out;
}

std::string FormatPosition(float value) {
  return FormatGeneral(value, 7);
}

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
  if (!std::isfinite(value))
    return FormatGeneral(value, 1);
  // The clamp also bounds the buffer: 309 whole digits, the point and 60 decimals take 370
  // characters.
  decimals = decimals < 0 ? 0 : decimals > 30 ? 30 : decimals;
  // Far more digits than asked, so that the rounding below sees an exact half as a half.
  // The largest double has 309 whole digits, so the buffer always holds the text.
  constexpr int kGuardDigits = 30;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals + kGuardDigits, std::fabs(value));
  const std::string text = buffer;
  const std::size_t point = text.find('.');
  std::string kept = text.substr(0, point) + text.substr(point + 1, decimals);
  // One digit decides: 2.5 to no decimals gives 3, while 1.005 to two gives 1.00, as the stored
  // double lies just below the half.
  if (text[point + 1 + decimals] >= '5') {
    std::size_t i = kept.size();
    while (i > 0) {
      --i;
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        break;
      }
      // The carry ran through all digits: 9.96 to one decimal goes from "99" to "00" to "100",
      // which is 10.0.
      if (i == 0)
        kept.insert(kept.begin(), '1');
    }
  }
  // Counted from the end, since the carry may have added a whole digit.
  const std::size_t wholeDigits = kept.size() - static_cast<std::size_t>(decimals);
  std::string out = kept.substr(0, wholeDigits);
  if (decimals > 0) {
    out += decimalSeparator;
    out += kept.substr(wholeDigits);
  }
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  return value < 0 && !zero ? "-" + out : out;
}

std::optional<double> ParseDecimal(std::string_view text, char decimalSeparator) {
  text = Trim(text);
  // Holds just the characters the grammar accepted, with "." as separator, so strtod never sees
  // words such as "inf" or a hexadecimal number.
  std::string normal;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    normal += text[i++];
  int mantissaDigits = 0;
  while (i < text.size() && IsDigit(text[i])) {
    normal += text[i++];
    ++mantissaDigits;
  }
  if (i < text.size() && text[i] == decimalSeparator) {
    normal += '.';
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      normal += text[i++];
      ++mantissaDigits;
    }
  }
  // Digits on both sides count together: ".5" and "5." pass, a lone separator does not.
  if (mantissaDigits == 0)
    return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    normal += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      normal += text[i++];
    int exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      normal += text[i++];
      ++exponentDigits;
    }
    if (exponentDigits == 0)
      return std::nullopt;
  }
  if (i != text.size())
    return std::nullopt;
  // The program never changes the C locale, so strtod reads "." as the decimal point.
  errno = 0;
  const double value = std::strtod(normal.c_str(), nullptr);
  // Underflow can set ERANGE too, but its tiny or zero result is kept; just overflow is refused.
  if (errno == ERANGE && std::isinf(value))
    return std::nullopt;
  return value;
}

std::optional<double> ParseEitherDecimal(std::string_view text) {
  // Text holding both separators, such as "1,234.5", fails both attempts.
  if (const auto v = ParseDecimal(text, kInvariantDecimalSeparator))
    return v;
  return ParseDecimal(text, ',');
}

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  if (i == text.size())
    return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i]))
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so the 64-bit value cannot overflow. The extra 1 admits
    // 2147483648, which is valid only with a minus; the test after the sign is applied refuses it
    // otherwise.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
      return std::nullopt;
  }
  if (negative)
    value = -value;
  if (value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace pursuit
