#include "settings/player_pref_toggle_initializer.h"

#include "platform/engine.h"
#include "platform/toggle.h"

namespace pursuit {

void PlayerPrefToggleInitializer::Awake() {
  toggle = GetComponent<Toggle>();
}

void PlayerPrefToggleInitializer::OnEnable() {
  // Without the change notice: showing the screen must not switch what the toggle controls
  // (the console's visibility is never set from the stored value).
  if (toggle)
    toggle->SetIsOnWithoutNotify(engine().preferences().GetInt(playerPrefString) == 1);
}

}  // namespace pursuit
