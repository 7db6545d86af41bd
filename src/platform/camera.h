// The orthographic camera of the 2D world: what part of the world the screen shows.
#pragma once

#include "platform/component.h"
#include "platform/vector_math.h"

namespace pursuit {

class Camera : public Component {
 public:
  // Half the height of the view, in world units.
  float orthographicSize = 5;
  Color backgroundColor{0.2f, 0.2f, 0.2f, 1};

  // Screen width over height.
  float aspect() const;
  // A screen pixel (z ignored) onto the world plane at the camera's depth, and back.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;

  // The active camera tagged "MainCamera", or nullptr. Looks only at the engine's running
  // cameras, so it costs the same however many objects the scenes hold.
  static Camera* Main(const Engine& engine);

 protected:
  // They keep the engine's list of running cameras; final so that no camera leaves it out.
  void OnEnable() final;
  void OnDisable() final;
};

}  // namespace pursuit
