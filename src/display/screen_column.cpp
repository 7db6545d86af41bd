/*
 * Sets an element's horizontal anchors to a centred share of the screen.
 */
#include "display/screen_column.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/rect_transform.h"

namespace pursuit {

void ScreenColumn::Fit() {
  RectTransform* rect = gameObject().GetComponent<RectTransform>();
  const float screen = engine().screenSize().x;
  if (!rect || !(screen > 0))
    return;
  // A 2160-pixel screen with width 1080 gives anchors 0.25 and 0.75; at 1080 pixels or fewer they
  // are 0 and 1.
  const float half = std::min(0.5f, width / screen * 0.5f);
  rect->anchorMin.x = 0.5f - half;
  rect->anchorMax.x = 0.5f + half;
}

}  // namespace pursuit
