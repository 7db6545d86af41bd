/*
 * Composes scale, turn and offset through the chain of parents by recursion. Going out to the
 * world, a transform applies its own steps and hands the result to its parent; coming back, the
 * parents are undone first and then its own steps in reverse order. Nothing is cached, so a
 * changed local field shows in the next world value read.
 */
#include "platform/transform.h"

#include <cmath>
#include <numbers>

#include "platform/game_object.h"

namespace pursuit {
namespace {

// Turns about z only: (1, 0) by 90 degrees becomes (0, 1), and z passes through.
Vec3 Rotated(Vec3 v, float degrees) {
  const double rad = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(rad);
  const double s = std::sin(rad);
  return {static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c), v.z};
}

}  // namespace

Transform* Transform::parent() const {
  GameObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 scaled{local.x * localScale.x, local.y * localScale.y, local.z * localScale.z};
  Vec3 inParent = Rotated(scaled, localRotation) + localPosition;
  const Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Transform* p = parent();
  Vec3 inParent = p ? p->InverseTransformPoint(world) : world;
  Vec3 unrotated = Rotated(inParent - localPosition, -localRotation);
  // A scale of 0 flattens its axis and has no inverse; 0 stands in for an infinity or NaN.
  auto safeDiv = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
  return {safeDiv(unrotated.x, localScale.x), safeDiv(unrotated.y, localScale.y),
          safeDiv(unrotated.z, localScale.z)};
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
  const Transform* p = parent();
  localPosition = p ? p->InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() + localRotation : localRotation;
}

void Transform::SetRotation(float worldDegrees) {
  const Transform* p = parent();
  localRotation = p ? worldDegrees - p->rotation() : worldDegrees;
}

// Multiplies axis by axis and ignores turns, so it is inexact when a turned child sits under an
// unevenly scaled parent.
Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  if (!p)
    return localScale;
  Vec3 ps = p->lossyScale();
  return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

}  // namespace pursuit
