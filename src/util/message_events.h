// The frame-event hub: calls the actions of plain objects, which the main loop does not know,
// once per frame and once per fixed step.
#pragma once

#include "util/action_list.h"
#include "util/singleton.h"

namespace pursuit {

// The lists are class-wide, so actions can be added before the hub exists; they are called
// once it does. The hub is placed in the start-up scene and survives every scene change.
class MessageEvents : public Singleton<MessageEvents> {
 public:
  static inline ActionList UpdateEvent;
  static inline ActionList FixedUpdateEvent;

 protected:
  void Awake() override;
  void Update() override { UpdateEvent.Invoke(); }
  void FixedUpdate() override { FixedUpdateEvent.Invoke(); }
};

}  // namespace pursuit
