/*
 * Writes the identifier into the Text on the same object, and does nothing if there is none.
 */
#include "menu/device_id_label.h"

#include "platform/engine.h"
#include "platform/text.h"

namespace pursuit {

void DeviceIDLabel::OnEnable() {
  if (Text* label = GetComponent<Text>())
    label->text = engine().device().UniqueId();
}

}  // namespace pursuit
