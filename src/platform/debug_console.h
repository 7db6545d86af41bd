// The on-screen debug console: the newest lines of the debug log on a text surface over the
// running program, which can be switched on and off.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/component.h"
#include "platform/debug_log.h"
#include "platform/handle.h"

namespace pursuit {

class Text;

class DebugConsole : public Component {
 public:
  std::size_t lineCount = 20;
  // Moves its object into the set that outlives scene changes when it wakes: one console over
  // every scene, whose switch holds across them.
  bool survivesSceneChanges = false;
  // The surface: an element with a text label, shown over everything else.
  Handle<Text> Surface;

  void SetVisible(bool visible);
  bool Visible() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Redraw();
  std::optional<Event<const LogEntry&>::HandlerId> listening_;
};

}  // namespace pursuit
