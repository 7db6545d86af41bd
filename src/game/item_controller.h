// The marker of an activated poison bomb: it counts down from its activation, then spins as
// armed until the backend stops listing it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/component.h"
#include "platform/frame_time.h"
#include "platform/handle.h"
#include "platform/sprite_renderer.h"
#include "platform/vector_math.h"
#include "platform/world_text.h"
#include "protocol/date_time.h"

namespace pursuit {

class ItemController : public Component {
 public:
  static constexpr float kGlideFactor = 0.05f;
  // Degrees per frame once armed.
  static constexpr float kSpinStep = 3;

  std::string itemId;
  UtcInstant ActivatedTime = kEarliestDateTime;
  Vec2 targetPosition{};
  Handle<WorldText> nameLabel;
  std::int32_t CountdownTime = 45;

  void Move(Vec2 pos) { targetPosition = pos; }
  void MoveInstant(Vec2 pos);
  // Looked up on first need, then held: every frame sets its transparency.
  SpriteRenderer* GetSpriteRenderer() const;

 protected:
  void Start() override;
  void Update() override;

 private:
  // The label's text is formatted only when the shown second changes; each frame it is only
  // compared (and written back should anything else have changed it).
  static constexpr std::int64_t kNothingShown = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t kArmed = std::numeric_limits<std::int64_t>::max();
  void ShowCountdown(std::int64_t seconds);

  mutable Handle<SpriteRenderer> sprite_;
  std::int64_t shown_ = kNothingShown;
  std::array<char, 24> shownText_{};
  std::size_t shownLength_ = 0;
};

}  // namespace pursuit
