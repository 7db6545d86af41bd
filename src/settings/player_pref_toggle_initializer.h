// Shows a stored switch on the toggle of its element each time the element is shown.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/handle.h"

namespace pursuit {

class Toggle;

class PlayerPrefToggleInitializer : public Component {
 public:
  // The preference key whose value the toggle shows: on exactly when it holds 1.
  std::string playerPrefString;

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  Handle<Toggle> toggle;
};

}  // namespace pursuit
