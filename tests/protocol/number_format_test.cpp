// Numbers as text: the invariant position format and the device's number format.
#include "protocol/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pursuit {
namespace {

// Each row compares the whole text. Seven digits are the limit: 12345678 has eight and becomes
// 1.234568E+07, while 9999999 stays plain. Small values turn to exponent form below 0.0001, so
// 0.000099 gives 9.9E-05. 99999999 has no exact float; the nearest is 100000000, hence 1E+08.
TEST(NumberFormatTest, WritesPositionsWithAtMostSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {55.00571f, "55.00571"},
      {-3456789.0f, "-3456789"},
      {12345678.0f, "1.234568E+07"},
      {0.00001f, "1E-05"},
      {0.0001f, "0.0001"},
      {-0.000012345f, "-1.2345E-05"},
      {11.963431f, "11.96343"},
      {100.0f, "100"},
      {0.5f, "0.5"},
      {9999999.0f, "9999999"},
      {99999999.0f, "1E+08"},
      {0.000099f, "9.9E-05"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {std::nanf(""), "NaN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatPosition(c.value), c.text) << c.value;
  // Fifteen significant digits here are the two before the point and thirteen after it, so the
  // trailing 45 is rounded away.
  EXPECT_EQ(FormatGeneral(55.123456789012345, 15), "55.1234567890123");
  EXPECT_EQ(FormatGeneral(2.5, 7, ','), "2,5");
}

// 0.125 and 0.375 are exact in binary and so are true halves; rounding halves to even would give
// 0.12 for the first. 9.995 is stored slightly below its decimal text and goes down to 9.99. A
// negative value that rounds to zero loses its sign.
TEST(NumberFormatTest, WritesFixedDecimalsRoundingHalvesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    char separator;
    const char* text;
  };
  const Case cases[] = {
      {1.5, 2, '.', "1.50"},
      {1.5, 2, ',', "1,50"},
      {0, 2, '.', "0.00"},
      {12.3456, 2, ',', "12,35"},
      {0.125, 2, '.', "0.13"},
      {0.375, 2, '.', "0.38"},
      {-0.125, 2, '.', "-0.13"},
      {1.005, 2, '.', "1.00"},  // 1.005 is just below in binary
      {9.995, 2, '.', "9.99"},
      {9.9951, 2, '.', "10.00"},
      {-0.001, 2, '.', "0.00"},
      {2.5, 0, '.', "3"},
      {1e20, 1, '.', "100000000000000000000.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFixed(c.value, c.decimals, c.separator), c.text) << c.value;
}

// The separator that is not the device's fails the text, so grouped digits such as 1,234.5 fail
// too. Spaces around the number are accepted. 1e999 overflows a double and gives no value instead
// of infinity.
TEST(NumberFormatTest, ReadsDecimalsInTheDevicesFormatOnly) {
  struct Case {
    const char* text;
    char separator;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"2.5", '.', 2.5},
      {"2,5", ',', 2.5},
      {"2,5", '.', std::nullopt},
      {"2.5", ',', std::nullopt},
      {" -3 ", '.', -3.0},
      {"+4.", '.', 4.0},
      {".5", '.', 0.5},
      {"1e3", '.', 1000.0},
      {"1,234.5", '.', std::nullopt},
      {"", '.', std::nullopt},
      {".", '.', std::nullopt},
      {"1e", '.', std::nullopt},
      {"inf", '.', std::nullopt},
      {"nan", '.', std::nullopt},
      {"1e999", '.', std::nullopt},
      {"0x10", '.', std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDecimal(c.text, c.separator), c.value) << c.text;
}

// Either separator is accepted but only one of them and only once: 1,234.5 and 1.234,5 are refused
// rather than guessed at.
TEST(NumberFormatTest, ReadsAGameParameterWithEitherSeparator) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"79.8", 79.8},
      {"79,8", 79.8},
      {"900", 900.0},
      {" -2,5 ", -2.5},
      {"1,234.5", std::nullopt},
      {"1.234,5", std::nullopt},
      {"1,2,3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseEitherDecimal(c.text), c.value) << c.text;
}

TEST(NumberFormatTest, ReadsWholeNumbersWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // The smallest value is written as -2147483647 - 1 because the literal 2147483648 does not fit a
  // 32-bit int.
  const Case cases[] = {
      {"300", 300},
      {" -12 ", -12},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"1.0", std::nullopt},
      {"1 2", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseWholeNumber(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace pursuit
