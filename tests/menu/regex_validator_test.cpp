/*
 * Checks that a pattern may match anywhere in the text unless it is anchored, and that the text
 * comes back unchanged whether it passes or not.
 */
#include "menu/regex_validator.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(RegexValidatorTest, AMatchAnywherePassesUnlessThePatternIsAnchored) {
  struct Case {
    const char* pattern;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"[0-9]", "a1", true},   {"^[0-9]+$", "a1", false}, {"^[0-9]+$", "123", true},
      {"[0-9]", "", false},    {"", "anything", true},    {"\\d{3}", "ab1234", true},
      {"^abc", "xabc", false}, {"[", "[", false},  // does not compile: rejects everything
  };
  for (const Case& c : cases) {
    // The validator is built inside the loop, so a pattern that does not compile must not throw
    // here either.
    const TextValidation r = RegexValidator(c.pattern).Validate(c.text);
    EXPECT_EQ(r.valid, c.valid) << "/" << c.pattern << "/ on \"" << c.text << '"';
    EXPECT_EQ(r.text, c.text);
  }
}

}  // namespace
}  // namespace pursuit
