// An on/off switch of the user interface; a tap flips it.
#pragma once

#include "platform/component.h"
#include "platform/event.h"
#include "platform/pointer_events.h"

namespace pursuit {

// Holds a state that a tap flips through SetIsOn, which notifies only on a change. interactable
// stops taps alone, so code can still set the state.
class Toggle : public Component, public IPointerClickHandler {
 public:
  bool interactable = true;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on) {
    if (on == isOn_)
      return;
    // Stored before the event, so a listener reading isOn() sees the new state, and one setting
    // the same value again causes no further event.
    isOn_ = on;
    onValueChanged.Invoke(on);
  }
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

  void OnPointerClick(const PointerEventData&) override {
    if (interactable)
      SetIsOn(!isOn_);
  }
  void Describe(ObjectDescription& out) const override {
    out.isOn = isOn_;
    out.interactable = interactable;
  }

 private:
  bool isOn_ = false;
};

}  // namespace pursuit
