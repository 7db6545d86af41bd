// Shows the client's version and build on the loading screen, from its first frame on.
#pragma once

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"

namespace pursuit {

class LoadingScreenScript : public Component {
 public:
  // The first label on or under each shows its text.
  Handle<GameObject> Version;
  Handle<GameObject> Build;

 protected:
  void Awake() override;
};

}  // namespace pursuit
