// One ping marker on the map: the picture of its kind in its sender's colour, gone after 15 s.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/resources.h"
#include "platform/sprite_renderer.h"

namespace pursuit {

class PingController : public Component {
 public:
  static constexpr double kLifetime = 15;

  Color color{1, 1, 1, 1};
  std::int32_t spriteIndex = 0;
  Handle<SpriteRenderer> pingIcon;
  // One picture per ping kind.
  std::vector<const Sprite*> sprites;
  // Game time at creation.
  float startTime = 0;

  Color GetColor() const { return color; }
  void SetColor(Color c);
  std::int32_t SpriteIndex() const { return spriteIndex; }
  // A kind without a picture keeps the picture the marker has.
  void SetSpriteIndex(std::int32_t index);

 protected:
  void Awake() override;
  void Update() override;
};

}  // namespace pursuit
