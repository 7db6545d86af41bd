#include "util/button_script.h"

namespace pursuit {

void ButtonScript::Children::Resolve() {
  if (text)
    textComponent = text->GetComponent<pursuit::Text>();
}

void ButtonScript::Validate() {
  // A builder that set only the label's object gets its component here.
  if (!children.textComponent)
    children.Resolve();
  if (children.textComponent)
    children.textComponent->text = Text;
}

}  // namespace pursuit
