#include "game/item_counter.h"

#include <string>

#include "game/client_script.h"

namespace pursuit {

void ItemCounter::Update() {
  if (Text* label = GetText())
    label->text = std::to_string(ClientScript::itemCount);
}

}  // namespace pursuit
