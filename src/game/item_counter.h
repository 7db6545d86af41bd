// Shows how many items the player holds and has not used.
#pragma once

#include "platform/component.h"
#include "platform/text.h"

namespace pursuit {

class ItemCounter : public Component {
 public:
  // The first label among the element's children.
  Text* GetText() const { return gameObject().GetComponentInChildren<Text>(true); }

 protected:
  void Update() override;
};

}  // namespace pursuit
