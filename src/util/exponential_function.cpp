/*
 * Derives the base from a time constant once, so each evaluation needs a single power. At x = 0
 * the result is b, whatever the base.
 */
#include "util/exponential_function.h"

#include <cmath>

namespace pursuit {

ExponentialFunction ExponentialFunction::FromStartDoubletime(float start, float doubletime) {
  return ExponentialFunction(std::pow(2.0f, -1.0f / doubletime), start);
}

ExponentialFunction ExponentialFunction::FromStartHalftime(float start, float halftime) {
  return ExponentialFunction(std::pow(2.0f, 1.0f / halftime), start);
}

float ExponentialFunction::Calculate(float x) const {
  return b * std::pow(a, x);
}

}  // namespace pursuit
