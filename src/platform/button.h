// A tappable control: runs its click actions when a press is released over it.
#pragma once

#include "platform/component.h"
#include "platform/event.h"
#include "platform/pointer_events.h"

namespace pursuit {

class Button : public Component, public IPointerClickHandler {
 public:
  bool interactable = true;
  Event<> onClick;

  void OnPointerClick(const PointerEventData&) override {
    if (interactable)
      onClick.Invoke();
  }
  void Describe(ObjectDescription& out) const override { out.interactable = interactable; }
};

}  // namespace pursuit
