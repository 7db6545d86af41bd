// The name codec and the UTF-8 reading it relies on.
#include "protocol/name_codec.h"

#include <gtest/gtest.h>

#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

TEST(NameCodecTest, RoundTripsUtf8NamesThroughStandardBase64) {
  struct Case {
    std::string text, encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"A", "QQ=="},
      {"Anna", "QW5uYQ=="},
      {"Bob", "Qm9i"},
      {"Søren 🦊", "U8O4cmVuIPCfpoo="},
      {"\xfb\xff", "+/8="},  // the two last letters of the alphabet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(Base64Encode(c.text), c.encoded);
  }
  for (const Case& c : cases) {
    if (IsValidUtf8(c.text)) {
      EXPECT_EQ(Base64Decode(c.encoded), c.text);
    }
  }
}

TEST(NameCodecTest, ShowsAnInvalidNameAsReceivedAndBadBytesAsReplacement) {
  for (const char* invalid : {"Anna Lund", "QQ=", "Q===", "QQ=a", "QW5u*Q==", "=QQQ"})
    EXPECT_EQ(Base64Decode(invalid), invalid);
  EXPECT_EQ(Base64Decode("+/8="), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8TextTest, ReplacesEachMaximalBadSequenceOnce) {
  struct Case {
    std::string bytes, text;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\x80"
       "b",
       "a" + r + "b"},
      {"\xE2\x82", r},  // cut short
      {"\xE2\x82"
       "A",
       r + "A"},
      {"\xED\xA0\x80", r + r + r},          // a surrogate is no character
      {"\xC0\xAF", r + r},                  // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xF0\x9F\xA6\x8A", "\xF0\x9F\xA6\x8A"},
      // Past eight plain bytes, where whole words are checked at a time.
      {"0123456789\x80", "0123456789" + r},
      {"01234567\xC3\xA9"
       "89abcdef\xE2\x82",
       "01234567\xC3\xA9"
       "89abcdef" +
           r},
      {"0123456789abcde\xFF"
       "0123456789abcdef",
       "0123456789abcde" + r + "0123456789abcdef"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8Text(c.bytes), c.text);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.bytes == c.text);
  }
}

}  // namespace
}  // namespace pursuit
