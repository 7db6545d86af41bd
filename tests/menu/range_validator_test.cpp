/*
 * Feeds texts to a range of 1 to 60 and compares both the verdict and the returned text, then
 * tries a range below zero. A whole number is accepted and brought to the nearer bound, so 75
 * comes back as 60; a text that is no whole number, or one beyond 32 bits, is rejected and comes
 * back unchanged.
 */
#include "menu/range_validator.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(RangeValidatorTest, ReadsWholeNumbersAndBringsThemIntoTheRange) {
  struct Case {
    const char* text;
    bool valid;
    const char* result;
  };
  const RangeValidator range(1, 60);
  const Case cases[] = {
      {"75", true, "60"},
      {"-5", true, "1"},
      {" 42 ", true, "42"},
      {"+7", true, "7"},
      {"007", true, "7"},
      {"30", true, "30"},
      {"\t12\n", true, "12"},
      {"-0", true, "1"},
      {"abc", false, "abc"},
      {"", false, ""},
      {"4.5", false, "4.5"},
      {"+", false, "+"},
      {"1 2", false, "1 2"},
      {"+-3", false, "+-3"},
      {"12a", false, "12a"},
      {"2147483647", true, "60"},
      {"2147483648", false, "2147483648"},
      {"-2147483648", true, "1"},
      {"-2147483649", false, "-2147483649"},
      {"99999999999999999999", false, "99999999999999999999"},
  };
  for (const Case& c : cases) {
    const TextValidation r = range.Validate(c.text);
    EXPECT_EQ(r.valid, c.valid) << '"' << c.text << '"';
    EXPECT_EQ(r.text, c.result) << '"' << c.text << '"';
  }
}

TEST(RangeValidatorTest, NegativeRangesAreWrittenWithTheirSign) {
  // Here 0 lies above the range and -50 below it, while -07 is inside and loses only its space and
  // leading zero.
  const RangeValidator range(-10, -2);
  EXPECT_EQ(range.Validate("0").text, "-2");
  EXPECT_EQ(range.Validate("-50").text, "-10");
  EXPECT_EQ(range.Validate(" -07").text, "-7");
}

}  // namespace
}  // namespace pursuit
