// Shows the device's unique identifier on its label each time its element is shown.
#pragma once

#include "platform/component.h"

namespace pursuit {

class DeviceIDLabel : public Component {
 protected:
  void OnEnable() override;
};

}  // namespace pursuit
