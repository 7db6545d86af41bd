/*
 * Cuts a raw request target at its first '?', then at each '&' and the first '=' of a pair, and
 * decodes only the pieces, so an escaped %26 or %3D stays part of its key or value.
 */
#include "http/query_string.h"

#include "protocol/hex_digit.h"

namespace pursuit {
namespace {

// '+' stays a plus: the client escapes a space as %20.
std::optional<std::string> Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist before they are read: "%4" at the end of the text is refused.
    if (i + 2 >= text.size())
      return std::nullopt;
    const int hi = HexDigitValue(text[i + 1]);
    const int lo = HexDigitValue(text[i + 2]);
    if (hi < 0 || lo < 0)
      return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

}  // namespace

std::optional<SplitTarget> SplitRequestTarget(std::string_view target) {
  SplitTarget split;
  const auto mark = target.find('?');
  auto path = Decode(target.substr(0, mark));
  if (!path)
    return std::nullopt;
  split.path = std::move(*path);
  if (mark == std::string_view::npos)
    return split;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty())
      continue;
    const auto eq = pair.find('=');
    auto key = Decode(pair.substr(0, eq));
    // "a" and "a=" both give an empty value, and "a=b=c" gives "b=c".
    auto value = Decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    // Keys are compared after decoding, so "a" and "%61" count as the same key.
    if (!key || !value || !split.query.emplace(std::move(*key), std::move(*value)).second)
      return std::nullopt;
  }
  return split;
}

}  // namespace pursuit
