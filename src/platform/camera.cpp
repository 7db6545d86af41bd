/*
 * Converts between screen pixels and world units from the screen size, the view height and the
 * camera's position and rotation, and finds the main camera. Enabling and disabling a camera
 * maintain the engine's list, which Main searches in the order the cameras were enabled.
 */
#include "platform/camera.h"

#include <cmath>
#include <numbers>

#include "platform/engine.h"

namespace pursuit {

float Camera::aspect() const {
  const Vec2 s = engine().screenSize();
  return s.y > 0 ? s.x / s.y : 1;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  const Vec2 s = engine().screenSize();
  // At size 5 on an 800 by 600 screen a pixel spans 10 / 600 units, so pixel (400, 600) lies 5
  // units above the centre.
  const float unitsPerPixel = s.y > 0 ? 2 * orthographicSize / s.y : 0;
  const double vx = (screen.x - s.x / 2) * unitsPerPixel;
  const double vy = (screen.y - s.y / 2) * unitsPerPixel;
  const double rad = transform().rotation() * std::numbers::pi / 180.0;
  const Vec3 eye = transform().position();
  return {static_cast<float>(eye.x + vx * std::cos(rad) - vy * std::sin(rad)),
          static_cast<float>(eye.y + vx * std::sin(rad) + vy * std::cos(rad)), eye.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec2 s = engine().screenSize();
  // A size of zero maps every point to the screen centre instead of dividing by zero.
  const float pixelsPerUnit = orthographicSize > 0 ? s.y / (2 * orthographicSize) : 0;
  const Vec3 eye = transform().position();
  const double dx = world.x - eye.x;
  const double dy = world.y - eye.y;
  // The opposite angle undoes the turn made in ScreenToWorldPoint.
  const double rad = -transform().rotation() * std::numbers::pi / 180.0;
  const double vx = dx * std::cos(rad) - dy * std::sin(rad);
  const double vy = dx * std::sin(rad) + dy * std::cos(rad);
  return {static_cast<float>(s.x / 2 + vx * pixelsPerUnit),
          static_cast<float>(s.y / 2 + vy * pixelsPerUnit), world.z - eye.z};
}

Camera* Camera::Main(const Engine& engine) {
  for (Camera* c : engine.cameras_) {
    // One being destroyed at the end of this frame no longer counts.
    if (!c->destroyed() && c->gameObject().tag == "MainCamera")
      return c;
  }
  return nullptr;
}

void Camera::OnEnable() {
  engine().cameras_.push_back(this);
}

void Camera::OnDisable() {
  std::erase(engine().cameras_, this);
}

}  // namespace pursuit
