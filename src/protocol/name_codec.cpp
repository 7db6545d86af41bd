/*
 * Encodes bytes as Base64 and decodes them again, three bytes to four characters. Decoding is
 * strict inside DecodeBytes, while Base64Decode turns a failure into the unchanged input, so its
 * caller gets no sign that decoding failed.
 */
#include "protocol/name_codec.h"

#include <cstdint>
#include <optional>

#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

std::optional<std::string> DecodeBytes(std::string_view s) {
  if (s.size() % 4 != 0)
    return std::nullopt;
  // At most two "=" count as padding. A third reaches SextetOf, gets -1 and fails the whole text,
  // as does "=" in the middle.
  std::size_t padding = 0;
  while (padding < 2 && padding < s.size() && s[s.size() - 1 - padding] == '=')
    ++padding;
  std::string out;
  out.reserve(s.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < s.size() - padding; ++i) {
    const int v = SextetOf(s[i]);
    if (v < 0)
      return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // A padded last group carries spare low bits, two after three characters and four after two.
  // They are shifted out without being checked.
  if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  } else if (count == 2) {
    out += static_cast<char>((bits >> 4) & 0xFF);
  } else if (count == 1) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::string Base64Encode(std::string_view text) {
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < text.size(); i += 3) {
    const std::size_t n = text.size() - i < 3 ? text.size() - i : 3;
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      bits <<= 8;
      // The unsigned cast keeps bytes from 0x80 up from setting the higher bits. Absent bytes
      // count as zero: "A" gives 0x410000 and so "QQ==".
      if (k < n)
        bits |= static_cast<unsigned char>(text[i + k]);
    }
    out += kAlphabet[(bits >> 18) & 0x3F];
    out += kAlphabet[(bits >> 12) & 0x3F];
    out += n > 1 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
    out += n > 2 ? kAlphabet[bits & 0x3F] : '=';
  }
  return out;
}

std::string Base64Decode(std::string_view encoded) {
  const auto bytes = DecodeBytes(encoded);
  if (!bytes)
    return std::string(encoded);
  return ToUtf8Text(*bytes);
}

}  // namespace pursuit
