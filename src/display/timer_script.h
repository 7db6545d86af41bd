// The countdown of the game scene: the Outlaw's head start, then the time to the next reveal of
// the Outlaw's position, as a label and a filling image.
#pragma once

#include <optional>

#include "platform/component.h"
#include "platform/image.h"
#include "platform/text.h"
#include "protocol/string_map.h"

namespace pursuit {

class TimerScript : public Component {
 public:
  float headStart = 0;

  // The first label and the first image on this object or below it.
  Text* GetText() const { return gameObject().GetComponentInChildren<Text>(true); }
  Image* Bar() const { return gameObject().GetComponentInChildren<Image>(true); }

  // Result handler of the parameter request.
  void SetHeadStart(const std::optional<StringMap>& parameters);

 protected:
  void Update() override;
};

}  // namespace pursuit
