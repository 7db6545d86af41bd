/*
 * Deactivates its own object in Awake; nothing here reactivates it.
 */
#include "loading/disable_on_load.h"

#include "platform/game_object.h"

namespace pursuit {

void DisableOnLoad::Awake() {
  gameObject().SetActive(false);
}

}  // namespace pursuit
