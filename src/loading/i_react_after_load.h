// Implemented by a scene component that must act once loading of its scene is over.
#pragma once

namespace pursuit {

class IReactAfterLoad {
 public:
  virtual ~IReactAfterLoad() = default;
  virtual void LoadFinished() = 0;
};

}  // namespace pursuit
