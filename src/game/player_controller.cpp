/*
 * Moves and turns one player's marker a share of the remaining way each frame, so new positions
 * and headings only set targets and Update does the motion. Awake must have fetched the session
 * before Start or Update asks IsOwn. The local player's marker follows the phone's compass;
 * another marker turns to its given heading, and only while its speed is not 0.
 */
#include "game/player_controller.h"

#include <cmath>

#include "location/camera_controller.h"
#include "location/gps.h"
#include "menu/session.h"
#include "platform/transform.h"
#include "protocol/name_codec.h"

namespace pursuit {

namespace {

// Compares by squared distance, so a channel off by less than 0.00001 still counts as black.
bool IsBlack(Color c) {
  const float d = c.r * c.r + c.g * c.g + c.b * c.b + (c.a - 1) * (c.a - 1);
  return d < 1e-10f;
}

}  // namespace

void PlayerController::MoveInstant(Vec2 pos) {
  // The target is set too, or the next Update would glide the marker back towards the old one.
  targetPosition = pos;
  transform().SetPosition({pos.x, pos.y, 0});
}

void PlayerController::RotateInstant(float rotation) {
  targetRotation = rotation;
  transform().SetRotation(-rotation);
}

SpriteRenderer* PlayerController::GetSpriteRenderer() const {
  if (!body_)
    body_ = GetComponent<SpriteRenderer>();
  return body_;
}

SpriteRenderer* PlayerController::ArrowSpriteRenderer() const {
  GameObject* a = arrow;
  if (!a)
    return nullptr;
  // The arrow may be rewired: the sprite held must be the current arrow's.
  if (!arrowSprite_ || &arrowSprite_->gameObject() != a)
    arrowSprite_ = a->GetComponent<SpriteRenderer>();
  return arrowSprite_;
}

Color PlayerController::GetColor() const {
  const SpriteRenderer* body = GetSpriteRenderer();
  return body ? body->color : Color{};
}

void PlayerController::SetColor(Color c) {
  SpriteRenderer* body = GetSpriteRenderer();
  if (body && id != kOwnColoursId)
    body->color = c;
  if (SpriteRenderer* arrowSprite = ArrowSpriteRenderer())
    arrowSprite->color = c;
  if (nameLabel)
    nameLabel->color = IsBlack(c) ? Color{0.1f, 0.1f, 0.1f, 1} : c;
}

void PlayerController::Awake() {
  session_ = &Session::Of(engine());
}

bool PlayerController::IsOwn() const {
  return session_->ID && id == *session_->ID;
}

void PlayerController::Start() {
  if (nameLabel) {
    nameLabel->fontSize = 2;
    nameLabel->text = Base64Decode(playerName);
  }
  if (IsOwn())
    CameraController::Instance(engine()).target = &gameObject();
}

void PlayerController::Update() {
  if (isDead == 1 && arrow)
    arrow->SetActive(false);

  const Vec3 p = transform().position();
  const Vec2 here{p.x, p.y};
  const Vec2 next = here + (targetPosition - here) * kGlideFactor;
  transform().SetPosition({next.x, next.y, 0});

  if (IsOwn()) {
    transform().SetRotation(-GPS::Compass(engine()));
    return;
  }
  if (speed == 0)
    return;
  const float a = transform().rotation();
  float d = -targetRotation - a;
  // Brings the difference into 0 to 360 (fmod alone keeps a minus sign), then into -180 to 180, so
  // the marker turns the short way: from 10 to 350 the difference of 340 becomes -20, and this
  // frame turns by -3.
  d = std::fmod(std::fmod(d, 360.0f) + 360.0f, 360.0f);
  if (d > 180)
    d -= 360;
  transform().SetRotation(a + d * kTurnFactor);
}

}  // namespace pursuit
