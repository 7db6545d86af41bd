// Keeps its object hidden from the moment its scene is loaded until loading is over.
#pragma once

#include "loading/i_react_after_load.h"
#include "platform/component.h"

namespace pursuit {

class EnableAfterLoad : public Component, public IReactAfterLoad {
 public:
  void LoadFinished() override;

 protected:
  void Awake() override;
};

}  // namespace pursuit
