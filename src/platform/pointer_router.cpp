#include "platform/pointer_router.h"

#include <algorithm>

#include "platform/canvas.h"
#include "platform/engine.h"
#include "platform/graphic.h"
#include "platform/rect_transform.h"

namespace pursuit {
namespace {

// The nearest object, from the start up through its parents, with a component taking H.
template <class H>
GameObject* HolderOf(GameObject* start) {
  for (GameObject* o = start; o; o = o->parent()) {
    if (!o->activeInHierarchy())
      continue;
    for (const auto& c : o->components()) {
      if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get()))
        return o;
    }
  }
  return nullptr;
}

// Sends a notification to every component of the holder that takes it, as controls stacked on
// one object (a button and its animation) all want the same press.
template <class H, class Call>
void Send(GameObject* start, Call call) {
  GameObject* holder = HolderOf<H>(start);
  if (!holder)
    return;
  std::vector<H*> targets;
  for (const auto& c : holder->components()) {
    if (!c->isActiveAndEnabled())
      continue;
    if (auto* h = dynamic_cast<H*>(c.get()))
      targets.push_back(h);
  }
  for (H* h : targets)
    call(*h);
}

}  // namespace

bool PointerRouter::Alive(const GameObject* object) const {
  if (!object)
    return false;
  bool found = false;
  engine_.ForEachObject([&](GameObject& o) { found = found || &o == object; });
  return found && !object->destroyRequested();
}

GameObject* PointerRouter::TopMostAt(Vec2 screen) const {
  // Canvases draw in sorting order; inside one, later objects draw over earlier ones.
  struct Hit {
    int order;
    std::size_t sequence;
    GameObject* object;
  };
  std::vector<Hit> hits;
  std::size_t sequence = 0;
  engine_.ForEachObject([&](GameObject& o) {
    ++sequence;
    if (!o.activeInHierarchy())
      return;
    auto* graphic = o.GetComponent<Graphic>();
    auto* rect = o.GetComponent<RectTransform>();
    if (!graphic || !rect || !graphic->raycastTarget || !graphic->isActiveAndEnabled())
      return;
    const Canvas* canvas = nullptr;
    for (GameObject* p = &o; p && !canvas; p = p->parent())
      canvas = p->GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled())
      return;
    if (rect->ScreenRect().Contains(screen))
      hits.push_back({canvas->sortingOrder, sequence, &o});
  });
  if (hits.empty())
    return nullptr;
  auto top = std::max_element(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  });
  return top->object;
}

void PointerRouter::Process(const std::vector<Touch>& touches) {
  for (const Touch& t : touches) {
    switch (t.phase) {
      case TouchPhase::Began:
        Began(t);
        break;
      case TouchPhase::Moved:
        if (auto it = pointers_.find(t.fingerId); it != pointers_.end())
          Moved(it->second, t);
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        if (auto it = pointers_.find(t.fingerId); it != pointers_.end()) {
          Ended(it->second, t);
          pointers_.erase(it);
        }
        break;
      case TouchPhase::Stationary:
        break;
    }
  }
}

void PointerRouter::Hover(Pointer& p, GameObject* now) {
  if (now == p.hovered)
    return;
  if (Alive(p.hovered)) {
    Send<IPointerExitHandler>(p.hovered, [&](auto& h) { h.OnPointerExit(p.data); });
  }
  p.hovered = now;
  if (now)
    Send<IPointerEnterHandler>(now, [&](auto& h) { h.OnPointerEnter(p.data); });
}

void PointerRouter::Began(const Touch& touch) {
  Pointer& p = pointers_[touch.fingerId];
  p = Pointer{};
  p.data = {touch.fingerId, touch.position, {}, touch.position};
  GameObject* hit = TopMostAt(touch.position);
  Hover(p, hit);
  if (!hit)
    return;
  p.clickable = HolderOf<IPointerClickHandler>(hit);
  p.dragTarget = HolderOf<IDragHandler>(hit);
  if (!p.dragTarget)
    p.dragTarget = HolderOf<IBeginDragHandler>(hit);
  p.pressed = HolderOf<IPointerDownHandler>(hit);
  Send<IPointerDownHandler>(p.pressed, [&](auto& h) { h.OnPointerDown(p.data); });
}

void PointerRouter::Moved(Pointer& p, const Touch& touch) {
  p.data.delta = touch.position - p.data.position;
  p.data.position = touch.position;
  Hover(p, TopMostAt(touch.position));
  if (!p.dragging && Alive(p.dragTarget) &&
      (touch.position - p.data.pressPosition).Length() > kDragThreshold) {
    p.dragging = true;
    Send<IBeginDragHandler>(p.dragTarget, [&](auto& h) { h.OnBeginDrag(p.data); });
  }
  if (p.dragging && Alive(p.dragTarget)) {
    Send<IDragHandler>(p.dragTarget, [&](auto& h) { h.OnDrag(p.data); });
  }
}

void PointerRouter::Ended(Pointer& p, const Touch& touch) {
  p.data.delta = touch.position - p.data.position;
  p.data.position = touch.position;
  if (Alive(p.pressed))
    Send<IPointerUpHandler>(p.pressed, [&](auto& h) { h.OnPointerUp(p.data); });
  // A click needs the release over the same control; a drag of another object cancels it.
  GameObject* releasedOver = HolderOf<IPointerClickHandler>(TopMostAt(touch.position));
  const bool dragCancelsClick = p.dragging && p.dragTarget != p.clickable;
  if (!dragCancelsClick && releasedOver && releasedOver == p.clickable && Alive(p.clickable)) {
    Send<IPointerClickHandler>(p.clickable, [&](auto& h) { h.OnPointerClick(p.data); });
  }
  if (p.dragging && Alive(p.dragTarget)) {
    Send<IEndDragHandler>(p.dragTarget, [&](auto& h) { h.OnEndDrag(p.data); });
  }
  Hover(p, nullptr);
}

}  // namespace pursuit
