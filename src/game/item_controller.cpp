#include "game/item_controller.h"

#include <chrono>
#include <cmath>

#include "platform/engine.h"
#include "platform/transform.h"

namespace pursuit {

void ItemController::MoveInstant(Vec2 pos) {
  targetPosition = pos;
  transform().SetPosition({pos.x, pos.y, 0});
}

SpriteRenderer* ItemController::GetSpriteRenderer() const {
  if (!sprite_)
    sprite_ = GetComponent<SpriteRenderer>();
  return sprite_;
}

void ItemController::Start() {
  if (nameLabel)
    nameLabel->fontSize = 2;
}

void ItemController::Update() {
  const Vec3 p = transform().position();
  const Vec2 here{p.x, p.y};
  const Vec2 next = here + (targetPosition - here) * kGlideFactor;
  transform().SetPosition({next.x, next.y, 0});

  const double e = std::chrono::duration<double>(engine().time().utcNow - ActivatedTime).count();
  SpriteRenderer* sprite = GetSpriteRenderer();
  if (e > CountdownTime) {
    transform().localRotation += kSpinStep;
    if (nameLabel)
      nameLabel->text.clear();
    if (sprite)
      sprite->color.a = 0.8f;
    return;
  }
  if (nameLabel)
    nameLabel->text = std::to_string(CountdownTime - static_cast<std::int64_t>(std::floor(e)));
  if (sprite)
    sprite->color.a = 0.5f;
}

}  // namespace pursuit
