/*
 * Rebuilds the whole text from the log's newest entries whenever one is written, through a
 * listener held from Awake to OnDestroy. Visibility is the active state of the surface's object,
 * so hiding it does not stop the redraws.
 */
#include "platform/debug_console.h"

#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/scene_manager.h"
#include "platform/text.h"

namespace pursuit {

void DebugConsole::SetVisible(bool visible) {
  if (Surface)
    Surface->gameObject().SetActive(visible);
}

bool DebugConsole::Visible() const {
  return Surface && Surface->gameObject().activeSelf();
}

void DebugConsole::Awake() {
  if (survivesSceneChanges)
    engine().scenes().DontDestroyOnLoad(gameObject());
  listening_ = log().written.Add([this](const LogEntry&) { Redraw(); });
  Redraw();
}

void DebugConsole::OnDestroy() {
  if (listening_)
    log().written.Remove(*listening_);
}

void DebugConsole::Redraw() {
  if (!Surface)
    return;
  const auto& entries = log().Entries();
  // With 25 entries and a lineCount of 20 it starts at 5; the comparison keeps the unsigned
  // subtraction from wrapping.
  const std::size_t first = entries.size() > lineCount ? entries.size() - lineCount : 0;
  std::string text;
  for (std::size_t i = first; i < entries.size(); ++i) {
    if (!text.empty())
      text += '\n';
    text += std::string("[") + LogLevelName(entries[i].level) + "] " + entries[i].text;
  }
  Surface->text = std::move(text);
}

}  // namespace pursuit
