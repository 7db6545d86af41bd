/*
 * Awake hides the object, and SceneLoader's after-load notice calls LoadFinished to show it again.
 */
#include "loading/enable_after_load.h"

#include "platform/game_object.h"

namespace pursuit {

void EnableAfterLoad::Awake() {
  gameObject().SetActive(false);
}

void EnableAfterLoad::LoadFinished() {
  gameObject().SetActive(true);
}

}  // namespace pursuit
