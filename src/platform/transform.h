// Position, turn about z and scale of a display object, relative to its parent.
#pragma once

#include "platform/vector_math.h"

namespace pursuit {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Vec3 localPosition{};
  // Degrees, counter-clockwise about the axis out of the screen.
  float localRotation = 0;
  Vec3 localScale{1, 1, 1};

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;

  // World values, composed through the parents.
  Vec3 position() const;
  void SetPosition(Vec3 world);
  float rotation() const;
  void SetRotation(float worldDegrees);
  Vec3 lossyScale() const;

  // Maps a point given in this transform's space into world space, and back.
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

 private:
  GameObject& owner_;
};

}  // namespace pursuit
