// One player's marker on the map: a body sprite, a heading arrow and a name label, gliding and
// turning towards the position and heading the game state gives it.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/sprite_renderer.h"
#include "platform/vector_math.h"
#include "platform/world_text.h"
#include "protocol/wire_records.h"

namespace pursuit {

struct Session;

class PlayerController : public Component {
 public:
  // Share of the remaining way covered per frame.
  static constexpr float kGlideFactor = 0.05f;
  static constexpr float kTurnFactor = 0.15f;
  // This player's marker keeps the body sprite's own colours.
  static constexpr const char* kOwnColoursId = "Vesperine";

  std::string id;
  std::string playerName;  // Base64 name
  std::int32_t isDead = 0;
  PlayerType playerType = PlayerType::bountyHunter;
  Handle<GameObject> arrow;
  Handle<WorldText> nameLabel;
  Vec2 targetPosition{};
  float targetRotation = 0;  // degrees clockwise from north
  float speed = 0;

  void Move(Vec2 pos) { targetPosition = pos; }
  void MoveInstant(Vec2 pos);
  void Rotate(float rotation) { targetRotation = rotation; }
  void RotateInstant(float rotation);

  Color GetColor() const;
  void SetColor(Color c);
  // The body's and the arrow's sprites, looked up on first need: every answer colours them.
  SpriteRenderer* GetSpriteRenderer() const;
  SpriteRenderer* ArrowSpriteRenderer() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  // Whether this marker is the player of this phone, asked every frame.
  bool IsOwn() const;

  // The engine's session, which outlives every scene: taken once, not looked up every frame.
  const Session* session_ = nullptr;
  mutable Handle<SpriteRenderer> body_;
  mutable Handle<SpriteRenderer> arrowSprite_;
};

}  // namespace pursuit
