/*
 * Assembles interface elements from the platform's components. Each control is a new child of the
 * given parent, positioned by Place, and is returned as its main component so that the caller can
 * adjust colours or attach actions afterwards. Panels and canvases stretch over their parent
 * instead of taking an anchor and a size.
 */
#include "scenes/ui_factory.h"

#include "platform/canvas.h"
#include "util/button_script.h"

namespace pursuit {

// A canvas with a higher sorting order is drawn over the others: the debug console uses 200, while
// scenes that pass nothing get 0.
GameObject& MakeCanvas(Scene& scene, const std::string& name, int sortingOrder) {
  GameObject& root = scene.CreateRoot(name);
  root.AddComponent<RectTransform>().Stretch();
  root.AddComponent<Canvas>().sortingOrder = sortingOrder;
  return root;
}

RectTransform& Place(GameObject& object, Vec2 anchor, Vec2 size, Vec2 offset) {
  // An element that already has a rectangle keeps it and is only repositioned, so Place may be
  // called again on the same object.
  auto* rect = object.GetComponent<RectTransform>();
  if (!rect)
    rect = &object.AddComponent<RectTransform>();
  // With both anchors at the same point the element does not stretch with its parent, and the size
  // is taken as given. Anchor {0.5, 0.08} in a parent of 1080 by 1920 lies at 540 across and about
  // 154 up.
  rect->anchorMin = anchor;
  rect->anchorMax = anchor;
  rect->sizeDelta = size;
  rect->anchoredPosition = offset;
  return *rect;
}

Image& MakePanel(GameObject& parent, const std::string& name, Color color) {
  GameObject& panel = parent.AddChild(name);
  panel.AddComponent<RectTransform>().Stretch();
  Image& image = panel.AddComponent<Image>();
  image.color = color;
  return image;
}

Text& MakeText(GameObject& parent, const std::string& name, const std::string& text, float fontSize,
               Vec2 anchor, Vec2 size) {
  GameObject& label = parent.AddChild(name);
  Place(label, anchor, size);
  Text& t = label.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  // Near-black suits the light backgrounds of the controls; callers with a dark backdrop overwrite
  // the colour through the returned reference.
  t.color = {0.1f, 0.1f, 0.1f, 1};
  return t;
}

namespace {

// A placed element on a coloured background, the base of every control.
GameObject& MakeBackedElement(GameObject& parent, const std::string& name, Vec2 anchor, Vec2 size,
                              Color background) {
  GameObject& object = parent.AddChild(name);
  Place(object, anchor, size);
  object.AddComponent<Image>().color = background;
  return object;
}

}  // namespace

Button& MakeButton(GameObject& parent, const std::string& name, const std::string& label,
                   Vec2 anchor, Vec2 size) {
  GameObject& object = MakeBackedElement(parent, name, anchor, size, {0.95f, 0.75f, 0.2f, 1});
  Button& button = object.AddComponent<Button>();
  Text& text = MakeText(object, "Text", label, 40, {0.5f, 0.5f}, size);
  // The label covers the whole button, so it must let the finger through to the element that
  // carries the Button.
  text.raycastTarget = false;
  AddPressAnimation(object);
  return button;
}

void AddPressAnimation(GameObject& button) {
  // It is given no label to keep: the scenes change their buttons' texts before a hidden
  // screen's button first wakes, which would put the builder's text back.
  button.AddComponent<ButtonScript>();
}

InputField& MakeInputField(GameObject& parent, const std::string& name, const std::string& text,
                           Vec2 anchor, Vec2 size) {
  GameObject& object = MakeBackedElement(parent, name, anchor, size, {1, 1, 1, 1});
  InputField& field = object.AddComponent<InputField>();
  // The starting text is set silently, so filling the field is not mistaken for the player typing.
  field.SetTextWithoutNotify(text);
  return field;
}

Toggle& MakeToggle(GameObject& parent, const std::string& name, const std::string& caption,
                   Vec2 anchor, Vec2 size) {
  GameObject& object = MakeBackedElement(parent, name, anchor, size, {0.85f, 0.85f, 0.85f, 1});
  Toggle& toggle = object.AddComponent<Toggle>();
  MakeText(object, "Label", caption, 40, {0.5f, 0.5f}, size).raycastTarget = false;
  return toggle;
}

}  // namespace pursuit
