// libFuzzer target: arbitrary text into every value format of the protocol (names, times,
// UUIDs, numbers, query values). Nothing may crash, and what parses must survive its own
// formatting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/date_time.h"
#include "protocol/name_codec.h"
#include "protocol/number_format.h"
#include "protocol/query_encoding.h"
#include "protocol/utf8_text.h"
#include "protocol/uuid.h"

namespace {

// Stops the process on a broken rule, which libFuzzer records together with the input.
void Require(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pursuit;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = ToUtf8Text(text);
  Require(IsValidUtf8(utf8));
  // Encoding works on the cleaned text, so the round trip is compared with utf8 and not with the
  // raw input.
  Require(Base64Decode(Base64Encode(text)) == utf8);
  // Decoding gives either valid UTF-8 or the input unchanged.
  Require(IsValidUtf8(Base64Decode(text)) || Base64Decode(text) == text);

  // Both sides are optionals, so a formatted text that no longer parses fails as well.
  if (const auto t = ParseGameClock(text))
    Require(ParseGameClock(FormatGameClock(*t)) == t);
  if (const auto t = ParseIsoDateTime(text))
    Require(ParseIsoDateTime(FormatIsoDateTime(*t)) == t);
  if (const auto id = Uuid::Parse(text))
    Require(Uuid::Parse(id->ToString()) == id);

  for (const char separator : {'.', ','}) {
    if (const auto v = ParseDecimal(text, separator)) {
      // The result is dropped: two decimals lose digits, so this call is only checked for crashes.
      FormatFixed(*v, 2, separator);
      // Seventeen significant digits identify any double, so the value must come back exactly and
      // not just nearly.
      const std::string general = FormatGeneral(*v, 17, separator);
      Require(ParseDecimal(general, separator) == v);
    }
  }
  if (const auto n = ParseWholeNumber(text))
    Require(ParseWholeNumber(std::to_string(*n)) == n);

  // A blank may appear as "%20" but not as "+".
  for (const char c : PercentEncode(text)) {
    Require((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '%');
  }
  return 0;
}
