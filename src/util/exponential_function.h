// b·aˣ: a value that halves or doubles at a steady rate.
#pragma once

#include "util/i_math_function.h"

namespace pursuit {

class ExponentialFunction : public IMathFunction {
 public:
  ExponentialFunction(float base, float valueAtZero) : a(base), b(valueAtZero) {}

  // Base 2^(−1 ÷ doubletime): for a positive doubletime the value halves every doubletime.
  static ExponentialFunction FromStartDoubletime(float start, float doubletime);
  // Base 2^(1 ÷ halftime): for a positive halftime the value doubles every halftime.
  static ExponentialFunction FromStartHalftime(float start, float halftime);

  float Calculate(float x) const override;

  float a;
  float b;
};

}  // namespace pursuit
