// a·x³ + b·x² + c·x + d, and the cubic fitted through two points with given slopes.
#pragma once

#include "platform/vector_math.h"
#include "util/i_math_function.h"

namespace pursuit {

class CubicFunction : public IMathFunction {
 public:
  CubicFunction(float cubic, float square, float linear, float constant)
      : a(cubic), b(square), c(linear), d(constant) {}

  // The one cubic through v1 and v2 (x, y) with slope h1 at v1.x and h2 at v2.x. The two x
  // must differ; equal ones give coefficients that are not numbers.
  static CubicFunction Fit(Vec2 v1, Vec2 v2, float h1, float h2);

  float Calculate(float x) const override;

  float a;
  float b;
  float c;
  float d;
};

}  // namespace pursuit
