/*
 * Resolves anchors, pivot, size and scale into a pixel rectangle by recursing up the parents. The
 * walk ends with the full screen at a canvas, or where the parent is absent or has no
 * RectTransform. Nothing is cached, so each call recomputes the whole chain.
 */
#include "platform/rect_transform.h"

#include "platform/canvas.h"
#include "platform/engine.h"

namespace pursuit {

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {};
  sizeDelta = {};
}

Rect RectTransform::ScreenRect() const {
  const Vec2 screen = engine().screenSize();
  if (GetComponent<Canvas>())
    return {0, 0, screen.x, screen.y};
  Rect parentRect{0, 0, screen.x, screen.y};
  if (GameObject* p = gameObject().parent()) {
    if (auto* prt = p->GetComponent<RectTransform>())
      parentRect = prt->ScreenRect();
  }
  const Vec2 scale{transform().localScale.x, transform().localScale.y};
  const float minX = parentRect.x + anchorMin.x * parentRect.width;
  const float maxX = parentRect.x + anchorMax.x * parentRect.width;
  const float minY = parentRect.y + anchorMin.y * parentRect.height;
  const float maxY = parentRect.y + anchorMax.y * parentRect.height;
  // In a parent 200 wide, anchors 0 and 1 with sizeDelta -20 give 180; equal anchors span 0,
  // leaving sizeDelta as the width.
  const float width = (maxX - minX) + sizeDelta.x;
  const float height = (maxY - minY) + sizeDelta.y;
  const float pivotX = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
  const float pivotY = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
  // Width 100, pivot 0.5, scale 2 and pivotX 300 give a left edge of 200 and width 200, so the
  // pivot stays at 300.
  return {pivotX - width * pivot.x * scale.x, pivotY - height * pivot.y * scale.y, width * scale.x,
          height * scale.y};
}

}  // namespace pursuit
