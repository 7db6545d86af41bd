// Turns the frame's touches into pointer notifications for the top-most control under each.
#pragma once

#include <map>
#include <vector>

#include "platform/handle.h"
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

  // Marks each touch's overControl, then sends the notifications.
  void Process(std::vector<Touch>& touches);

  // The top-most control (an active element with a graphic that catches the pointer) under a
  // screen point, or nullptr.
  GameObject* TopMostAt(Vec2 screen) const;
  bool IsOverControl(Vec2 screen) const { return TopMostAt(screen) != nullptr; }

 private:
  // Held across frames, so by handle: a control destroyed meanwhile, or a new one at its
  // address, gets nothing meant for the old one.
  struct Pointer {
    PointerEventData data;
    Handle<GameObject> hovered;
    Handle<GameObject> pressed;    // took the down notification
    Handle<GameObject> clickable;  // the click handler under the press
    Handle<GameObject> dragTarget;
    bool dragging = false;
  };

  void Began(const Touch& touch);
  void Moved(Pointer& p, const Touch& touch);
  void Ended(Pointer& p, const Touch& touch);
  void Hover(Pointer& p, GameObject* now);
  // Objects referred to may have been destroyed since the last frame, or be going at its end.
  static GameObject* Alive(const Handle<GameObject>& object);

  Engine& engine_;
  std::map<int, Pointer> pointers_;
};

}  // namespace pursuit
