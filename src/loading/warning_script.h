// The OK button of a notice screen: leads to the menu.
#pragma once

#include "platform/component.h"

namespace pursuit {

class WarningScript : public Component {
 public:
  void OnClickOK();
};

}  // namespace pursuit
