// A function of one variable, as the animations play them over time.
#pragma once

namespace pursuit {

class IMathFunction {
 public:
  virtual ~IMathFunction() = default;
  virtual float Calculate(float x) const = 0;
};

}  // namespace pursuit
