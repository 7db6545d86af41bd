/*
 * Turns presses into size animations and applies the current factor to the element's scale each
 * frame. The scale found on waking is the full size, so a later change to x or y made elsewhere is
 * overwritten; z is left alone.
 */
#include "util/animated_button.h"

#include "platform/game_object.h"
#include "util/cubic_function.h"

namespace pursuit {

void AnimatedButton::Awake() {
  Validate();
  const Vec3 scale = transform().localScale;
  originalSize = {scale.x, scale.y};
}

void AnimatedButton::Update() {
  const float v = SizeFactor();
  Vec3& scale = transform().localScale;
  scale.x = originalSize.x * v;
  scale.y = originalSize.y * v;
}

void AnimatedButton::ShrinkAnimation() {
  AnimateTo(AnimationScale);
}

void AnimatedButton::GrowAnimation() {
  AnimateTo(1);
}

void AnimatedButton::AnimateTo(float target) {
  const float v = SizeFactor();
  // Shrinking from 1 to 0.9 in 0.2 seconds with steepness 1 starts at a slope of -0.5 per second.
  const float startSlope = AnimationSteepness * (target - v) / AnimationTime;
  const CubicFunction curve = CubicFunction::Fit({0, v}, {AnimationTime, target}, startSlope, 0);
  // The replaced animation's timer goes with it.
  sizeAnimation = FunctionAnimation(engine(), curve, AnimationTime, 1, 0, true, false);
}

void AnimatedButton::OnPointerClick(const PointerEventData&) {
  GrowAnimation();
  OnClick.Invoke();
}

}  // namespace pursuit
