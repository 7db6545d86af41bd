/*
 * Turns touches into control notifications in two stages: a hit test finds the top-most graphic
 * under a point, then a climb through its parents finds the object that takes each kind of
 * notification. What a press finds is kept per finger in pointers_, so later moves and the release
 * go to the objects chosen then, while hovering and the click are tested against what lies under
 * the finger now. A finger has to begin before its moves or its end have effect.
 */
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
    // An inactive object is passed over but the climb goes on, so a parent can still take the
    // notification.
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
  // Targets are gathered before the first call because a handler may add or remove components,
  // which would upset a loop over the holder's list.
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

GameObject* PointerRouter::Alive(const Handle<GameObject>& object) {
  GameObject* o = object.Get();
  // An object already marked for destruction counts as gone, though its handle may still resolve
  // until the removal happens.
  return o && !o->destroyRequested() ? o : nullptr;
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
    // Counted before the filters, so the number reflects the visiting order and no two hits share
    // it.
    ++sequence;
    if (!o.activeInHierarchy())
      return;
    auto* graphic = o.GetComponent<Graphic>();
    auto* rect = o.GetComponent<RectTransform>();
    if (!graphic || !rect || !graphic->raycastTarget || !graphic->isActiveAndEnabled())
      return;
    const Canvas* canvas = nullptr;
    // The nearest canvas decides: if it is disabled the element is not hit, even when a canvas
    // further up is enabled.
    for (GameObject* p = &o; p && !canvas; p = p->parent())
      canvas = p->GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled())
      return;
    if (rect->ScreenRect().Contains(screen))
      hits.push_back({canvas->sortingOrder, sequence, &o});
  });
  if (hits.empty())
    return nullptr;
  // Sorting order wins over sequence: order 1 at sequence 3 beats order 0 at sequence 9.
  auto top = std::max_element(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
  });
  return top->object;
}

void PointerRouter::Process(std::vector<Touch>& touches) {
  // All touches are marked before any notification goes out, since a handler may open or close
  // controls and change the answer for the next touch.
  for (Touch& t : touches)
    t.overControl = IsOverControl(t.position);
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
  GameObject* before = Alive(p.hovered);
  if (now == before)
    return;
  if (before)
    Send<IPointerExitHandler>(before, [&](auto& h) { h.OnPointerExit(p.data); });
  p.hovered = now;
  if (now)
    Send<IPointerEnterHandler>(now, [&](auto& h) { h.OnPointerEnter(p.data); });
}

void PointerRouter::Began(const Touch& touch) {
  Pointer& p = pointers_[touch.fingerId];
  // Clears whatever an earlier press with the same finger id left behind.
  p = Pointer{};
  p.data = {touch.fingerId, touch.position, {}, touch.position};
  GameObject* hit = TopMostAt(touch.position);
  Hover(p, hit);
  if (!hit)
    return;
  // Click and drag holders are fixed before the down handlers run, so changes those make do not
  // redirect this press.
  p.clickable = HolderOf<IPointerClickHandler>(hit);
  p.dragTarget = HolderOf<IDragHandler>(hit);
  if (!p.dragTarget)
    p.dragTarget = HolderOf<IBeginDragHandler>(hit);
  GameObject* pressed = HolderOf<IPointerDownHandler>(hit);
  p.pressed = pressed;
  Send<IPointerDownHandler>(pressed, [&](auto& h) { h.OnPointerDown(p.data); });
}

void PointerRouter::Moved(Pointer& p, const Touch& touch) {
  // Taken before position is overwritten, as it needs the previous one.
  p.data.delta = touch.position - p.data.position;
  p.data.position = touch.position;
  Hover(p, TopMostAt(touch.position));
  // Distance counts from the press point, not the last move: from (100, 100), a move to (106, 108)
  // is exactly 10 and no drag yet, while (106, 109) starts one.
  if (GameObject* target = Alive(p.dragTarget);
      !p.dragging && target && (touch.position - p.data.pressPosition).Length() > kDragThreshold) {
    p.dragging = true;
    Send<IBeginDragHandler>(target, [&](auto& h) { h.OnBeginDrag(p.data); });
  }
  // Looked up again because a begin handler may have destroyed the target; otherwise the first
  // drag follows in the same move.
  if (GameObject* target = Alive(p.dragTarget); p.dragging && target)
    Send<IDragHandler>(target, [&](auto& h) { h.OnDrag(p.data); });
}

void PointerRouter::Ended(Pointer& p, const Touch& touch) {
  p.data.delta = touch.position - p.data.position;
  p.data.position = touch.position;
  if (GameObject* pressed = Alive(p.pressed))
    Send<IPointerUpHandler>(pressed, [&](auto& h) { h.OnPointerUp(p.data); });
  // A click needs the release over the same control; a drag of another object cancels it.
  GameObject* releasedOver = HolderOf<IPointerClickHandler>(TopMostAt(touch.position));
  GameObject* clickable = Alive(p.clickable);
  // With a button inside a draggable list, dragging the list cancels the button's click; an object
  // that takes both still gets its click.
  const bool dragCancelsClick = p.dragging && p.dragTarget.id() != p.clickable.id();
  if (!dragCancelsClick && clickable && releasedOver == clickable)
    Send<IPointerClickHandler>(clickable, [&](auto& h) { h.OnPointerClick(p.data); });
  if (GameObject* target = Alive(p.dragTarget); p.dragging && target)
    Send<IEndDragHandler>(target, [&](auto& h) { h.OnEndDrag(p.data); });
  Hover(p, nullptr);
}

}  // namespace pursuit
