// The same value for every argument.
#pragma once

#include "util/i_math_function.h"

namespace pursuit {

class ConstantFunction : public IMathFunction {
 public:
  explicit ConstantFunction(float value) : c(value) {}
  float Calculate(float /*x*/) const override { return c; }

  float c;
};

}  // namespace pursuit
