#include "platform/input_field.h"

#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

// Length of the UTF-8 sequence starting with this byte; a stray byte counts as one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0)
    return 4;
  if (lead >= 0xE0)
    return 3;
  if (lead >= 0xC0)
    return 2;
  return 1;
}

}  // namespace

void InputField::SetText(const std::string& text) {
  if (text == text_)
    return;
  text_ = text;
  onValueChanged.Invoke(text_);
}

void InputField::Type(const std::string& typed) {
  if (!interactable)
    return;
  // Typing is text from outside: a stray byte becomes U+FFFD here, before any handler, the
  // preference file or a dump sees it.
  const std::string utf8 = ToUtf8Text(typed);
  if (utf8.empty()) {
    SetText("");
  }
  bool first = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n =
        std::min(SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const std::string character = utf8.substr(i, n);
    i += n;
    text_ = first ? character : text_ + character;
    first = false;
    onValueChanged.Invoke(text_);
  }
  EndEdit();
}

}  // namespace pursuit
