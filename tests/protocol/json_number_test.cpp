// Number texts of the backend's answers, written by hand: both ways of finding a float's text
// (std::to_chars, and the C library's for the browser build) must give each one.
#include "protocol/json_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pursuit {
namespace {

struct FloatCase {
  float value;
  const char* text;
};

const FloatCase kFloatCases[] = {
    {0.0f, "0.0"},
    {-0.0f, "-0.0"},
    {1.0f, "1.0"},
    {-2.0f, "-2.0"},
    {100.0f, "100.0"},
    {1500.0f, "1500.0"},
    {0.1f, "0.1"},
    {0.3f, "0.3"},
    {1.0f / 3, "0.33333334"},
    {47.37712f, "47.37712"},
    {37.77412f, "37.77412"},
    {8.125f, "8.125"},
    {-1399761.5f, "-1399761.5"},
    {12345.6f, "12345.6"},
    {16777216.0f, "16777216.0"},
    // The float is 123456792; eight digits read back as it, padded with a zero.
    {123456789.0f, "123456790.0"},
    {1e10f, "10000000000.0"},
    // The float is 100000000376832: its shortest digits, fixed up to 10^15.
    {1e14f, "100000000000000.0"},
    {1e15f, "1e+15"},
    {-2.5e20f, "-2.5e+20"},
    {0.0001f, "0.0001"},
    {0.000123f, "0.000123"},
    {-0.00012345f, "-0.00012345"},
    {0.00001f, "1e-05"},
    {1.5e-5f, "1.5e-05"},
    {std::numeric_limits<float>::max(), "3.4028235e+38"},
    {std::numeric_limits<float>::lowest(), "-3.4028235e+38"},
    {std::numeric_limits<float>::min(), "1.1754944e-38"},
    {std::numeric_limits<float>::denorm_min(), "1e-45"},
    // 2^87: eight digits correctly rounded do not read back, so nine, although the eight of
    // 1.5474251e+26 would.
    {1.5474250596e26f, "1.54742505e+26"},
    {0.5f, "0.5"},
    // The float's shortest digits read as a double and written as that double's text: about 7
    // in 1,000 come out longer than the float's own shortest (0.0010412005 here).
    {std::bit_cast<float>(982022372u), "0.0010412004999999999"},
    {std::bit_cast<float>(133369u), "1.8688999999999998e-40"},
    {1024.0f, "1024.0"},
    // No JSON form: the integer zero, as the answers have always had it.
    {std::numeric_limits<float>::quiet_NaN(), "0"},
    {std::numeric_limits<float>::infinity(), "0"},
    {-std::numeric_limits<float>::infinity(), "0"},
};

std::string Fast(float v) {
  std::string out = "[";
  AppendJsonNumber(out, v);
  return out.substr(1);
}
std::string ByPrintf(float v) {
  std::string out = "[";
  AppendJsonNumberByPrintf(out, v);
  return out.substr(1);
}

TEST(JsonNumberTest, FloatsHaveTheirTextBothWays) {
  for (const FloatCase& c : kFloatCases) {
    EXPECT_EQ(Fast(c.value), c.text) << "std::to_chars path";
    EXPECT_EQ(ByPrintf(c.value), c.text) << "printf path";
  }
}

TEST(JsonNumberTest, AppendsToWhatIsThere) {
  std::string out = R"({"x":)";
  AppendJsonNumber(out, 1.5f);
  AppendJsonNumberByPrintf(out, 2.5f);
  EXPECT_EQ(out, R"({"x":1.52.5)");
}

// Both ways agree over a spread of bit patterns, every power of two and its neighbours (where
// the gap below a float is half the gap above, so the shortest text is easiest to get wrong).
TEST(JsonNumberTest, BothWaysAgreeAcrossTheFloats) {
  std::vector<float> values;
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += 40'009)
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  for (int e = -149; e <= 127; ++e) {
    const float p = std::ldexp(1.0f, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0f),
                                 std::nextafter(p, std::numeric_limits<float>::infinity()), -p});
  }
  int mismatches = 0;
  for (const float v : values) {
    if (Fast(v) != ByPrintf(v) && ++mismatches <= 10)
      ADD_FAILURE() << std::bit_cast<std::uint32_t>(v) << ": " << Fast(v) << " vs " << ByPrintf(v);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(JsonNumberTest, Doubles) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {37.5, "37.5"},
      {1.0, "1.0"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012.345, "123456789012.345"},
      {1e15, "1e+15"},
      {1e14, "100000000000000.0"},
      {1e-7, "1e-07"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::quiet_NaN(), "0.0"},
      {-std::numeric_limits<double>::infinity(), "0.0"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonNumber(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
}  // namespace pursuit
