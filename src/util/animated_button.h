// What the text and picture buttons share: they shrink while pressed, grow back when released
// or left, and run their actions on a click.
#pragma once

#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/event.h"
#include "platform/pointer_events.h"
#include "platform/vector_math.h"
#include "util/function_animation.h"

namespace pursuit {

class AnimatedButton : public Component,
                       public IPointerDownHandler,
                       public IPointerExitHandler,
                       public IPointerClickHandler {
 public:
  Event<> OnClick;
  std::string Text;
  // Size factor reached when pressed (1 is full size).
  float AnimationScale = 0.9f;
  // Seconds each size animation takes; must be positive.
  float AnimationTime = 0.2f;
  // Starting slope of each size animation, as a multiple of the straight-line slope.
  float AnimationSteepness = 1;

  // Applies the configured look to the button's parts.
  virtual void Validate() = 0;
  // Both start from the size factor the button has now, so an interrupted animation turns back
  // without a jump.
  void ShrinkAnimation();
  void GrowAnimation();
  // The size factor now (1 is full size).
  float SizeFactor() const { return sizeAnimation ? sizeAnimation->Value() : 1.0f; }

  void OnPointerDown(const PointerEventData&) override { ShrinkAnimation(); }
  void OnPointerExit(const PointerEventData&) override { GrowAnimation(); }
  void OnPointerClick(const PointerEventData&) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  // A cubic from the current factor to the target over AnimationTime, leaving with
  // AnimationSteepness times the straight-line slope and arriving flat.
  void AnimateTo(float target);

  Vec2 originalSize{1, 1};
  // Until the first press the factor is always 1 (no animation yet).
  std::optional<FunctionAnimation> sizeAnimation;
};

}  // namespace pursuit
