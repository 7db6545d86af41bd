// The game scene's bar of game time left: full at the start, empty when the game length is over.
#pragma once

#include "loading/i_react_after_load.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/slider.h"

namespace pursuit {

class GameTimeBar : public Component, public IReactAfterLoad {
 public:
  Handle<Slider> slider;
  bool loadFinished = false;

  void LoadFinished() override { loadFinished = true; }

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace pursuit
