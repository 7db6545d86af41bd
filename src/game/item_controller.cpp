/*
 * Each Update moves the marker, then recomputes the countdown from the UTC time elapsed since
 * ActivatedTime rather than by counting frames, and switches to the armed look once CountdownTime
 * has passed.
 */
#include "game/item_controller.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <string_view>

#include "platform/engine.h"
#include "platform/transform.h"

namespace pursuit {

void ItemController::MoveInstant(Vec2 pos) {
  // Without this, the next Update would glide back towards the old target.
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
    ShowCountdown(kArmed);
    if (sprite)
      sprite->color.a = 0.8f;
    return;
  }
  // With CountdownTime 45, e = 0.4 shows 45 and e = 44.9 shows 1; only an e of exactly 45 shows 0.
  // An ActivatedTime ahead of the clock makes e negative and shows more than 45.
  ShowCountdown(CountdownTime - static_cast<std::int64_t>(std::floor(e)));
  if (sprite)
    sprite->color.a = 0.5f;
}

void ItemController::ShowCountdown(std::int64_t seconds) {
  if (seconds != shown_) {
    shown_ = seconds;
    shownLength_ = 0;
    // Armed leaves the length at 0, so the label goes blank.
    if (seconds != kArmed) {
      const auto end =
          std::to_chars(shownText_.data(), shownText_.data() + shownText_.size(), seconds).ptr;
      shownLength_ = static_cast<std::size_t>(end - shownText_.data());
    }
  }
  WorldText* label = nameLabel;
  const std::string_view text(shownText_.data(), shownLength_);
  if (label && label->text != text)
    label->text.assign(text);
}

}  // namespace pursuit
