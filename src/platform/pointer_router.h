// Turns the frame's touches into pointer notifications for the top-most control under each.
#pragma once

#include <map>
#include <vector>

#include "platform/pointer_events.h"
#include "platform/touch_input.h"

namespace pursuit {

class Engine;
class GameObject;

class PointerRouter {
 public:
  // A press that moves further than this, in pixels, becomes a drag.
  static constexpr float kDragThreshold = 10;

  explicit PointerRouter(Engine& engine) : engine_(engine) {}

  void Process(const std::vector<Touch>& touches);

  // The top-most control (an active element with a graphic that catches the pointer) under a
  // screen point, or nullptr.
  GameObject* TopMostAt(Vec2 screen) const;
  bool IsOverControl(Vec2 screen) const { return TopMostAt(screen) != nullptr; }

 private:
  struct Pointer {
    PointerEventData data;
    GameObject* hovered = nullptr;
    GameObject* pressed = nullptr;    // took the down notification
    GameObject* clickable = nullptr;  // the click handler under the press
    GameObject* dragTarget = nullptr;
    bool dragging = false;
  };

  void Began(const Touch& touch);
  void Moved(Pointer& p, const Touch& touch);
  void Ended(Pointer& p, const Touch& touch);
  void Hover(Pointer& p, GameObject* now);
  // Objects referred to may have been destroyed since the last frame.
  bool Alive(const GameObject* object) const;

  Engine& engine_;
  std::map<int, Pointer> pointers_;
};

}  // namespace pursuit
