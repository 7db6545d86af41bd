// Helpers the scene builders use to put together user-interface trees.
#pragma once

#include <string>

#include "platform/button.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/input_field.h"
#include "platform/rect_transform.h"
#include "platform/scene.h"
#include "platform/text.h"
#include "platform/toggle.h"

namespace pursuit {

// A screen-covering canvas root.
GameObject& MakeCanvas(Scene& scene, const std::string& name, int sortingOrder = 0);

// An element anchored at a point of its parent (0..1 each way), of a size in pixels.
RectTransform& Place(GameObject& object, Vec2 anchor, Vec2 size, Vec2 offset = {});

// A plain coloured panel covering its parent.
Image& MakePanel(GameObject& parent, const std::string& name, Color color);

Text& MakeText(GameObject& parent, const std::string& name, const std::string& text, float fontSize,
               Vec2 anchor, Vec2 size);

// A button with a background and a label child named "Text".
Button& MakeButton(GameObject& parent, const std::string& name, const std::string& label,
                   Vec2 anchor, Vec2 size);
// The press and release feedback of a button (it shrinks while pressed); its actions stay on
// the Button, which gets the same click.
void AddPressAnimation(GameObject& button);

// A text entry field on a light background.
InputField& MakeInputField(GameObject& parent, const std::string& name, const std::string& text,
                           Vec2 anchor, Vec2 size);

// An on/off switch with a caption on it.
Toggle& MakeToggle(GameObject& parent, const std::string& name, const std::string& caption,
                   Vec2 anchor, Vec2 size);

}  // namespace pursuit
