/*
 * Rewrites the label from the session's item count each frame.
 */
#include "game/item_counter.h"

#include <string>

#include "menu/session.h"

namespace pursuit {

void ItemCounter::Update() {
  if (Text* label = GetText())
    label->text = std::to_string(Session::Of(engine()).itemCount);
}

}  // namespace pursuit
