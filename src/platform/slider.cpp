/*
 * Keeps value_ within the range and maps a press or drag along the bar to a value. Pointer input
 * ends in SetValue, so it notifies listeners as code does.
 */
#include "platform/slider.h"

#include <algorithm>

#include "platform/rect_transform.h"

namespace pursuit {

float Slider::Clamped(float v) const {
  // std::clamp needs its bounds in order, so the ends are sorted; a slider from 10 down to 0
  // works.
  return std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void Slider::SetValue(float v) {
  const float clamped = Clamped(v);
  if (clamped == value_)
    return;
  value_ = clamped;
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamped(v);
}

float Slider::normalizedValue() const {
  return maxValue == minValue ? 0 : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetFromPointer(const PointerEventData& data) {
  if (!interactable)
    return;
  auto* rect = GetComponent<RectTransform>();
  if (!rect)
    return;
  const Rect r = rect->ScreenRect();
  if (r.width <= 0)
    return;
  const float t = std::clamp((data.position.x - r.x) / r.width, 0.0f, 1.0f);
  // For a range of 0 to 10 and a bar 200 wide starting at x 100, a touch at 150 gives t 0.25 and
  // the value 2.5.
  SetValue(minValue + t * (maxValue - minValue));
}

}  // namespace pursuit
