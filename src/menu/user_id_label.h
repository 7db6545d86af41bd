// Shows the stored client id on its label each time its element is shown, without making one.
#pragma once

#include "platform/component.h"

namespace pursuit {

class UserIDLabel : public Component {
 protected:
  void OnEnable() override;
};

}  // namespace pursuit
