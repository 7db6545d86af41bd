/*
 * Converts between 16 bytes and their 36-character text, two digits to a byte, high half first.
 * Hyphens at text positions 8, 13, 18 and 23 fall before bytes 4, 6, 8 and 10.
 */
#include "protocol/uuid.h"

#include "protocol/hex_digit.h"

namespace pursuit {
namespace {

bool IsHyphenPosition(std::size_t i) {
  return i == 8 || i == 13 || i == 18 || i == 23;
}

}  // namespace

std::optional<Uuid> Uuid::Parse(std::string_view text) {
  if (text.size() != 36)
    return std::nullopt;
  Uuid id;
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (IsHyphenPosition(i)) {
      if (text[i] != '-')
        return std::nullopt;
      ++i;
      continue;
    }
    const int high = HexDigitValue(text[i]);
    // Stays inside the text: the groups have even lengths, so pairs never straddle a hyphen and
    // the last one starts at 34.
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    // "7f" gives 7 * 16 + 15 = 127.
    id.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return id;
}

Uuid::Text Uuid::ToText() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      out[at++] = '-';
    out[at++] = kDigits[bytes[i] >> 4];
    out[at++] = kDigits[bytes[i] & 0xF];
  }
  return out;
}

std::string Uuid::ToString() const {
  const Text text = ToText();
  return {text.begin(), text.end()};
}

}  // namespace pursuit
