/*
 * Ties one input field at a time to the page's HTML input. Released opens the edit, Changed
 * carries typed text into the field, Sync carries the field's text and place back, and Ended or
 * Close clears the handle. The text and rectangle the page last had are kept, so Sync calls it
 * only on a difference.
 */
#include "platform/web/web_text_entry.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/engine.h"
#include "platform/rect_transform.h"

namespace pursuit {
namespace {

// The JavaScript bodies are not C++: clang-format would break them.
// clang-format off
// Rectangles in engine pixels (origin bottom-left); the page turns them into its own.
EM_JS(void, web_text_open, (float x, float y, float w, float h, const char* text, const char* mode),
      { PursuitHost.text.open(x, y, w, h, UTF8ToString(text), UTF8ToString(mode)); });
EM_JS(void, web_text_move, (float x, float y, float w, float h),
      { PursuitHost.text.move(x, y, w, h); });
EM_JS(void, web_text_set, (const char* text), { PursuitHost.text.set(UTF8ToString(text)); });
EM_JS(void, web_text_close, (), { PursuitHost.text.close(); });
// clang-format on

bool operator!=(const Rect& a, const Rect& b) {
  return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
}

}  // namespace

InputField* WebTextEntry::Field() const {
  InputField* f = field_.Get();
  return f && f->isActiveAndEnabled() && f->interactable ? f : nullptr;
}

void WebTextEntry::Released(Vec2 screen) {
  GameObject* hit = engine_.pointers().TopMostAt(screen);
  InputField* found = nullptr;
  // The object hit may be a child of the field, so the nearest ancestor holding one counts.
  for (GameObject* o = hit; o && !found; o = o->parent())
    found = o->GetComponent<InputField>();
  if (!found || !found->interactable || found == Field())
    return;
  // Ends the earlier edit while field_ still names it, so that its EndEdit runs.
  if (Field())
    Ended(false);
  const auto* rect = found->GetComponent<RectTransform>();
  if (!rect)
    return;
  field_ = found;
  shown_ = found->text();
  placed_ = rect->ScreenRect();
  // The page's inputmode: which keyboard a phone brings up.
  const char* mode = found->keyboard == InputField::Keyboard::Decimal ? "decimal" : "text";
  web_text_open(placed_.x, placed_.y, placed_.width, placed_.height, shown_.c_str(), mode);
}

void WebTextEntry::Changed(const std::string& value) {
  InputField* field = Field();
  if (!field)
    return;
  shown_ = value;
  field->SetText(value);
}

void WebTextEntry::Ended(bool submitted) {
  InputField* field = Field();
  // Cleared before the page's input closes, so that an Ended call arriving during the close finds
  // no field and cannot run EndEdit twice.
  field_.Reset();
  web_text_close();
  if (!field)
    return;
  field->EndEdit();
  if (submitted)
    field->Submit();
}

void WebTextEntry::Sync() {
  // Field() is null both with no edit and with a field that stopped being editable; only the
  // second has a page input to close.
  if (field_.id() == ObjectId{})
    return;  // no edit open
  InputField* field = Field();
  if (!field) {
    Close();
    return;
  }
  // If a handler turned a typed "12a" into "12", shown_ still holds "12a" and the page is given
  // "12".
  if (field->text() != shown_) {
    shown_ = field->text();
    web_text_set(shown_.c_str());
  }
  if (const auto* rect = field->GetComponent<RectTransform>()) {
    const Rect now = rect->ScreenRect();
    if (now != placed_) {
      placed_ = now;
      web_text_move(now.x, now.y, now.width, now.height);
    }
  }
}

void WebTextEntry::Close() {
  field_.Reset();
  web_text_close();
}

}  // namespace pursuit
