#include "platform/vertical_layout.h"

#include "platform/game_object.h"
#include "platform/rect_transform.h"

namespace pursuit {

void VerticalLayout::LateUpdate() {
  float top = 0;
  for (const auto& child : gameObject().children()) {
    auto* rect = child->GetComponent<RectTransform>();
    if (!rect || !child->activeSelf() || child->destroyRequested())
      continue;
    // Anchored at the parent's top centre, pivot at the child's own top.
    rect->anchorMin = rect->anchorMax = {0.5f, 1};
    rect->pivot = {0.5f, 1};
    rect->anchoredPosition = {0, -top};
    top += rect->sizeDelta.y + spacing;
  }
}

}  // namespace pursuit
