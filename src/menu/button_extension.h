// Wires a button's tap to a call with a value fixed at the time of wiring.
#pragma once

#include <functional>

#include "platform/button.h"

namespace pursuit {

struct ButtonExtension {
  template <class Param>
  static void AddEventListener(Button& button, Param param, std::function<void(Param)> OnClick) {
    button.onClick.Add([param, OnClick = std::move(OnClick)] { OnClick(param); });
  }
};

}  // namespace pursuit
