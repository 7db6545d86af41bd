// The tutorial's strip of pages: follows a sideways drag, turns a page on a long enough swipe,
// glides to the resting place along a fitted cubic and leads back to the menu after the last.
#pragma once

#include <cstdint>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/pointer_events.h"
#include "platform/vector_math.h"
#include "util/cubic_function.h"

namespace pursuit {

class RectTransform;

// Sits on the strip, a user-interface element holding the pages side by side, one screen wide
// each; its position is the element's anchored position, in screen pixels.
class TutorialScript : public Component,
                       public IBeginDragHandler,
                       public IDragHandler,
                       public IEndDragHandler {
 public:
  static constexpr std::int32_t kPages = 7;

  Vec3 panelLocation{};
  float percentThreshold = 0.2f;
  float easing = 0.5f;  // seconds
  std::int32_t totalPages = kPages;
  std::int32_t currentPage = 1;
  Vec3 lastPosition{};
  Vec3 startPosition{};
  Vec3 endPosition{};
  CubicFunction cubic{0, 0, 0, 0};
  bool dragging = false;
  float endDragTime = 0;
  float speed = 0;

  void OnBeginDrag(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  void OnEndDrag(const PointerEventData& data) override;
  void OnClickEndTutorial();
  void NewSmoothMove(Vec3 startpos, Vec3 endpos);

  Vec3 StripPosition() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void SetStripPosition(Vec3 position);
  float ScreenWidth() const;
  Handle<RectTransform> strip;
};

}  // namespace pursuit
