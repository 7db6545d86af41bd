// A value between a minimum and a maximum, shown as a bar; dragging along it sets the value.
#pragma once

#include "platform/component.h"
#include "platform/event.h"
#include "platform/pointer_events.h"

namespace pursuit {

class Slider : public Component, public IPointerDownHandler, public IDragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool interactable = true;
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Clamped into [minValue, maxValue]; notifies only on a change.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // Where the value sits between the ends, 0 to 1.
  float normalizedValue() const;

  void OnPointerDown(const PointerEventData& data) override { SetFromPointer(data); }
  void OnDrag(const PointerEventData& data) override { SetFromPointer(data); }
  void Describe(ObjectDescription& out) const override {
    out.value = value_;
    out.interactable = interactable;
  }

 private:
  void SetFromPointer(const PointerEventData& data);
  float Clamped(float v) const;
  float value_ = 0;
};

}  // namespace pursuit
