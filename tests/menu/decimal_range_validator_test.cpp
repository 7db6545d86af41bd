/*
 * Checks that typed text is scaled to the unit of the limits before the range test, and that the
 * text comes back unchanged whether accepted or refused.
 */
#include "menu/decimal_range_validator.h"

#include <gtest/gtest.h>

namespace pursuit {
namespace {

TEST(DecimalRangeValidatorTest, PassesMinutesWhoseSecondsAreInRangeAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Minutes typed, seconds checked: 1 s to 86,400 s.
  const DecimalRangeValidator minutes(1, 86400, 60);
  // Times 60, 1440 gives exactly the upper limit and passes, while 1440.01 gives 86,400.6 and
  // fails.
  const Case cases[] = {
      {"15", true},       {"2.5", true}, {"2,5", true},   {"0.02", true},  // 1.2 s
      {"1440", true},     {"0", false},  {"0.01", false},                  // 0.6 s
      {"1440.01", false}, {"-1", false}, {"abc", false},  {"", false},    {"1e400", false},
  };
  for (const Case& c : cases) {
    const TextValidation r = minutes.Validate(c.text);
    EXPECT_EQ(r.valid, c.valid) << '"' << c.text << '"';
    EXPECT_EQ(r.text, c.text);
  }
}

}  // namespace
}  // namespace pursuit
