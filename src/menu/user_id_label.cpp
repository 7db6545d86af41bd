/*
 * Looks up the stored preference anew at each enable; an object without a Text is left alone.
 */
#include "menu/user_id_label.h"

#include "platform/engine.h"
#include "platform/text.h"
#include "settings/preference_keys.h"

namespace pursuit {

void UserIDLabel::OnEnable() {
  if (Text* label = GetComponent<Text>())
    label->text = engine().preferences().GetString(kClientIdKey);
}

}  // namespace pursuit
