/*
 * Applies colour and picture to the marker's icon and destroys the whole object once its lifetime
 * has passed.
 */
#include "display/ping_controller.h"

#include "platform/engine.h"

namespace pursuit {

void PingController::SetColor(Color c) {
  color = c;
  if (pingIcon)
    pingIcon->color = c;
}

void PingController::SetSpriteIndex(std::int32_t index) {
  spriteIndex = index;
  // The index is stored even when no picture matches it.
  if (pingIcon && index >= 0 && static_cast<std::size_t>(index) < sprites.size())
    pingIcon->sprite = sprites[static_cast<std::size_t>(index)];
}

void PingController::Awake() {
  startTime = static_cast<float>(engine().time().time);
}

void PingController::Update() {
  if (engine().time().time - startTime > kLifetime)
    gameObject().Destroy();
}

}  // namespace pursuit
