/*
 * SetText turns a duration into an absolute deadline on the engine's clock, and Update clears the
 * label and hides the panel every frame once that deadline has passed.
 */
#include "game/disappering_text.h"

#include "platform/engine.h"

namespace pursuit {

void DisapperingText::SetText(const std::string& text, float time) {
  if (Text* label = GetText())
    label->text = text;
  clearTime = static_cast<float>(engine().time().time) + time;
  if (panel)
    panel->SetActive(true);
}

void DisapperingText::Clear() {
  if (Text* label = GetText())
    label->text.clear();
  if (panel)
    panel->SetActive(false);
}

void DisapperingText::Update() {
  if (engine().time().time > clearTime)
    Clear();
}

}  // namespace pursuit
