#include "util/cubic_function.h"

namespace pursuit {

CubicFunction CubicFunction::Fit(Vec2 v1, Vec2 v2, float h1, float h2) {
  // Hermite interpolation, written for any x1 (the callers all start at 0).
  const float x1 = v1.x;
  const float y1 = v1.y;
  const float x2 = v2.x;
  const float y2 = v2.y;
  const float D = x1 - x2;
  const float D3 = D * D * D;
  return CubicFunction(
      ((h1 + h2) * D - 2 * (y1 - y2)) / D3,
      (3 * (x1 + x2) * (y1 - y2) - D * (h1 * (x1 + 2 * x2) + h2 * (2 * x1 + x2))) / D3,
      (6 * x1 * x2 * (y2 - y1) + D * (h1 * x2 * (2 * x1 + x2) + h2 * x1 * (x1 + 2 * x2))) / D3,
      (y1 * x2 * x2 * (3 * x1 - x2) + y2 * x1 * x1 * (x1 - 3 * x2) -
       D * x1 * x2 * (x2 * h1 + x1 * h2)) /
          D3);
}

float CubicFunction::Calculate(float x) const {
  // This order of operations is part of the behaviour: animations compare against it exactly.
  return d + (c * x + (((a * x) * x) * x + (b * x) * x));
}

}  // namespace pursuit
