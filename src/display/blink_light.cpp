/*
 * Looks for a Halo among its object's components once at the start, then toggles it in an endless
 * frame task.
 */
#include "display/blink_light.h"

#include <utility>

#include "platform/debug_log.h"
#include "platform/game_object.h"
#include "platform/type_name.h"

namespace pursuit {

void BlinkLight::Start() {
  FrameTask task = Blink();
  StartTask(std::move(task));
}

FrameTask BlinkLight::Blink() {
  Component* halo = nullptr;
  for (const auto& c : gameObject().components()) {
    const Component& component = *c;
    if (ReadableTypeName(typeid(component)) == "Halo")
      halo = c.get();
  }
  if (!halo) {
    log().Warning("BlinkLight: no Halo on " + gameObject().name);
    co_return;
  }
  while (true) {
    // Toggles before waiting, so the first switch comes without delay; blinkDuration is read again
    // each round.
    halo->SetEnabled(!halo->enabled());
    co_await WaitSeconds(blinkDuration);
  }
}

}  // namespace pursuit
