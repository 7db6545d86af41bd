/*
 * Drives touches through a test device and checks which UI objects are told about them. Each frame
 * the router finds the topmost control under the finger and passes events to the nearest object
 * upwards that handles them, where a probe adds "name.event" to a shared record. Comparing that
 * record checks both the receiver and the order. The later tests cover what this rests on: object
 * ids that tell a reused slot from its former owner, handles that empty when their target is
 * freed, and the arithmetic that places rectangles.
 */
#include "platform/pointer_router.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "platform/button.h"
#include "platform/canvas.h"
#include "platform/handle.h"
#include "platform/image.h"
#include "platform/rect_transform.h"

namespace pursuit {
namespace {

using testing::EngineHarness;
using Record = std::vector<std::string>;

// Records every pointer notification it gets.
class PointerProbe : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
 public:
  explicit PointerProbe(Record& r) : r_(r) {}
  void OnPointerDown(const PointerEventData&) override { Note("down"); }
  void OnPointerUp(const PointerEventData&) override { Note("up"); }
  void OnPointerClick(const PointerEventData&) override { Note("click"); }
  void OnPointerEnter(const PointerEventData&) override { Note("enter"); }
  // Recorded as "leave", which is the word the expected lists use.
  void OnPointerExit(const PointerEventData&) override { Note("leave"); }
  void OnBeginDrag(const PointerEventData&) override { Note("begin-drag"); }
  void OnDrag(const PointerEventData&) override { Note("drag"); }
  void OnEndDrag(const PointerEventData&) override { Note("end-drag"); }

 private:
  // Objects are told apart by name alone, so two with the same name look the same in the record.
  void Note(const char* what) { r_.push_back(gameObject().name + "." + what); }
  Record& r_;
};

// With anchors and pivot at zero, pixels is measured from the parent's lower-left corner: the
// label at 10, 10 in a button at 100, 100 starts at 110, 110 on the screen. The Image is what lets
// the pointer hit the element.
GameObject& Element(GameObject& parent, const std::string& name, Rect pixels) {
  GameObject& o = parent.AddChild(name);
  auto& rect = o.AddComponent<RectTransform>();
  rect.anchorMin = rect.anchorMax = {0, 0};
  rect.pivot = {0, 0};
  rect.anchoredPosition = {pixels.x, pixels.y};
  rect.sizeDelta = {pixels.width, pixels.height};
  o.AddComponent<Image>();
  return o;
}

class PointerRouterTest : public ::testing::Test {
 protected:
  // Back fills the whole screen, so a touch that misses the button and the popup still lands on
  // something that records it.
  void SetUp() override {
    h.LoadScene("UI", [this](Scene& s) {
      GameObject& canvas = s.CreateRoot("Canvas");
      canvas.AddComponent<RectTransform>().Stretch();
      canvas.AddComponent<Canvas>();
      Element(canvas, "Back", {0, 0, 1080, 1920}).AddComponent<PointerProbe>(record);
      GameObject& button = Element(canvas, "Button", {100, 100, 200, 100});
      button.AddComponent<PointerProbe>(record);
      // A label inside the button catches the pointer but has no handler: the button takes it.
      Element(button, "Label", {10, 10, 50, 50});
      // The overlay covers the screen too but has no Image of its own, so only its popup catches
      // touches.
      GameObject& overlay = s.CreateRoot("Overlay");
      overlay.AddComponent<RectTransform>().Stretch();
      overlay.AddComponent<Canvas>().sortingOrder = 1;
      Element(overlay, "Popup", {500, 500, 100, 100}).AddComponent<PointerProbe>(record);
    });
  }
  // Events are delivered during a frame, so press and release each need their own. Without the
  // frame in between, the press would not have been handled before the release.
  void Tap(Vec2 at) {
    h.device().TouchDown(0, at);
    h.Frame();
    h.device().TouchUp(0, at);
    h.Frame();
  }
  // Declared before the harness and so destroyed after it, because the probes in the scene hold a
  // reference to it.
  Record record;
  EngineHarness h;
};

TEST_F(PointerRouterTest, ATapGoesToTheTopMostControlAndBubblesToItsHandler) {
  // The point lies inside the label, which spans 110 to 160 both ways, so the button gets these
  // events only by way of its child.
  Tap({120, 120});
  EXPECT_EQ(record,
            (Record{"Button.enter", "Button.down", "Button.up", "Button.click", "Button.leave"}));
  record.clear();
  Tap({550, 550});  // the popup's canvas sorts above the back panel
  EXPECT_EQ(record.front(), "Popup.enter");
  EXPECT_EQ(std::count(record.begin(), record.end(), "Popup.click"), 1);
  EXPECT_EQ(std::count(record.begin(), record.end(), "Back.click"), 0);
}

// The first move is about 5.4 px and adds nothing to the record. The second ends over Back, which
// gets enter and leave, while the drag and the release stay with the button that was pressed. No
// click follows.
TEST_F(PointerRouterTest, ReleasingElsewhereOrDraggingCancelsTheClick) {
  h.device().TouchDown(0, {150, 150});
  h.Frame();
  h.device().TouchMove(0, {155, 152});  // within the drag threshold
  h.Frame();
  h.device().TouchMove(0, {700, 900});
  h.Frame();
  h.device().TouchUp(0, {700, 900});
  h.Frame();
  EXPECT_EQ(record, (Record{"Button.enter", "Button.down", "Button.leave", "Back.enter",
                            "Button.begin-drag", "Button.drag", "Button.up", "Button.end-drag",
                            "Back.leave"}));
}

TEST_F(PointerRouterTest, InactiveOrDisabledControlsAreNotHit) {
  // The label is a child of the button and goes inactive with it, so the tap falls through to
  // Back.
  h.engine().Find("Button")->SetActive(false);
  Tap({120, 120});
  EXPECT_EQ(std::count(record.begin(), record.end(), "Back.click"), 1);
  record.clear();
  // The object stays active and visible to Find; only its image stops catching the pointer, which
  // leaves nothing under this point.
  h.engine().Find("Back")->GetComponent<Image>()->raycastTarget = false;
  Tap({120, 120});
  EXPECT_TRUE(record.empty());
  EXPECT_FALSE(h.engine().pointers().IsOverControl({120, 120}));
}

// Both taps reach the same object, but only the first runs the action, so the count stays at 1.
TEST_F(PointerRouterTest, ButtonRunsItsActionsOnlyWhenInteractable) {
  GameObject* target = h.engine().Find("Button");
  Button& button = target->AddComponent<Button>();
  int clicks = 0;
  button.onClick.Add([&] { ++clicks; });
  Tap({120, 120});
  button.interactable = false;
  Tap({120, 120});
  EXPECT_EQ(clicks, 1);
}

// The lobby rebuilds its buttons while a finger may be down: a new control, even one at the
// old one's address, must not take the old one's press.
TEST_F(PointerRouterTest, AControlMadeWhereAPressedOneWasDestroyedGetsNoClick) {
  h.device().TouchDown(0, {120, 120});
  h.Frame();
  GameObject* pressed = h.engine().Find("Button");
  // Copied while the object still exists: the pointer must not be used after the next frame.
  const ObjectId pressedId = pressed->objectId();
  pressed->Destroy();
  // Destroy takes effect at the end of a frame, so the old button has to be gone before its
  // replacement is built.
  h.Frame();
  GameObject& canvas = *h.engine().Find("Canvas");
  GameObject& replacement = Element(canvas, "Button", {100, 100, 200, 100});
  replacement.AddComponent<PointerProbe>(record);
  EXPECT_NE(replacement.objectId(), pressedId);
  // Both buttons are called "Button", so earlier entries are dropped to leave only what the
  // release causes.
  record.clear();
  h.device().TouchUp(0, {120, 120});
  h.Frame();
  EXPECT_EQ(std::count(record.begin(), record.end(), "Button.click"), 0);
  EXPECT_EQ(std::count(record.begin(), record.end(), "Button.up"), 0);
}

// An id is a slot index plus a generation. Retiring frees the index for the next Issue, and the
// changed generation keeps old copies of the id from matching the new owner. A default id is never
// alive.
TEST(ObjectRegistryTest, AReusedSlotGetsANewGenerationAndTheOldIdStaysDead) {
  ObjectRegistry registry;
  const ObjectId first = registry.Issue();
  EXPECT_TRUE(registry.Alive(first));
  EXPECT_FALSE(registry.Alive(ObjectId{}));
  registry.Retire(first);
  EXPECT_FALSE(registry.Alive(first));
  const ObjectId second = registry.Issue();
  EXPECT_EQ(second.index, first.index);
  EXPECT_NE(second.generation, first.generation);
  EXPECT_FALSE(registry.Alive(first));
  EXPECT_TRUE(registry.Alive(second));
  registry.Retire(first);  // a stale id retires nothing
  EXPECT_TRUE(registry.Alive(second));
}

// Destroying the object takes its components along, so the handle to the image empties as well,
// although nothing destroyed the image directly.
TEST(HandleTest, ReadsAsNotSetOnceItsTargetIsFreed) {
  EngineHarness h;
  GameObject* target = nullptr;
  h.LoadScene("S", [&](Scene& s) { target = &s.CreateRoot("Target"); });
  Handle<GameObject> handle = target;
  Handle<Image> image = &target->AddComponent<Image>();
  EXPECT_EQ(handle.Get(), target);
  EXPECT_NE(image.Get(), nullptr);
  target->Destroy();
  EXPECT_EQ(handle.Get(), target);  // destroys are deferred to the end of the frame
  h.Frame();
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(image.Get(), nullptr);
  EXPECT_FALSE(handle);
}

// The child's pivot sits 10 px left of and 20 px above the panel's bottom-right corner: 1040 - 10
// = 1030 and 960 + 20 = 980.
TEST(RectTransformTest, AnchorsPivotSizeAndScalePlaceTheRectangle) {
  EngineHarness h;
  RectTransform* child = nullptr;
  h.LoadScene("UI", [&](Scene& s) {
    GameObject& canvas = s.CreateRoot("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    GameObject& panel = canvas.AddChild("Panel");
    auto& p = panel.AddComponent<RectTransform>();
    p.anchorMin = {0, 0.5f};
    p.anchorMax = {1, 1};  // the top half, less 40 px each side
    // The anchors already span the full width, so a negative size shrinks it: 1080 - 80 = 1000,
    // split evenly into 40 px on each side.
    p.sizeDelta = {-80, 0};
    GameObject& c = panel.AddChild("Child");
    child = &c.AddComponent<RectTransform>();
    child->anchorMin = child->anchorMax = {1, 0};
    child->pivot = {1, 0};
    child->sizeDelta = {100, 50};
    child->anchoredPosition = {-10, 20};
    // Scaling works about the pivot, here the bottom-right corner, so that corner stays put while
    // 100 by 50 becomes 50 by 25. The left edge ends at 1030 - 50 = 980.
    c.transform().localScale = {0.5f, 0.5f, 1};
  });
  const Rect r = child->ScreenRect();
  // Panel spans x 40..1040, y 960..1920; the child hangs from its bottom-right corner.
  EXPECT_FLOAT_EQ(r.x, 1030 - 50);
  EXPECT_FLOAT_EQ(r.y, 980);
  EXPECT_FLOAT_EQ(r.width, 50);
  EXPECT_FLOAT_EQ(r.height, 25);
}

}  // namespace
}  // namespace pursuit
