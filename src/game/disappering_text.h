// The game scene's message line: a text label that clears itself when its display time is over.
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/text.h"

namespace pursuit {

// The class name keeps its established spelling.
class DisapperingText : public Component {
 public:
  float timeBeforeDisappering = 5;
  // Game time at which the text goes out.
  float clearTime = 0;
  // A backdrop shown while a text is up; optional.
  Handle<GameObject> panel;

  Text* GetText() const { return GetComponent<Text>(); }
  void SetText(const std::string& text) { SetText(text, timeBeforeDisappering); }
  // A new text replaces the old one and its time at once.
  void SetText(const std::string& text, float time);
  void Clear();

 protected:
  void Awake() override { Clear(); }
  void Update() override;
};

}  // namespace pursuit
