// The frame-event hub: calls the actions of plain objects, which the main loop does not know,
// once per frame and once per fixed step.
#pragma once

#include "util/action_list.h"
#include "util/singleton.h"

namespace pursuit {

// The lists of one engine; they outlive its hub.
struct FrameEventLists {
  ActionList UpdateEvent;
  ActionList FixedUpdateEvent;
};

// The lists belong to the engine, so actions can be added before the hub exists; they are
// called once it does. The hub is placed in the start-up scene and survives every scene change.
class MessageEvents : public Singleton<MessageEvents> {
 public:
  static FrameEventLists& Lists(Engine& engine) { return engine.Local<FrameEventLists>(); }

 protected:
  void Awake() override;
  void Update() override { Lists(engine()).UpdateEvent.Invoke(); }
  void FixedUpdate() override { Lists(engine()).FixedUpdateEvent.Invoke(); }
};

}  // namespace pursuit
