// The contrast ratio of the web's accessibility guidelines, worked out from sRGB for the tests
// of readable colours, apart from the code that picks them.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/vector_math.h"

namespace pursuit::testing {

inline double ContrastRatio(Color a, Color b) {
  auto luminance = [](Color c) {
    auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace pursuit::testing
