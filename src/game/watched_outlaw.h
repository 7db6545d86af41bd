// A watcher's view of the Outlaw: the marker stays hidden until a reveal moves it, so the page
// shows the Outlaw only where the hunters saw it; once the game is over it shows.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/component.h"
#include "platform/handle.h"

namespace pursuit {

class ClientScript;

class WatchedOutlaw : public Component {
 public:
  Handle<ClientScript> client;

 protected:
  // After the answers of the frame moved the markers, before they are drawn.
  void LateUpdate() override;

 private:
  // The controller's reveal count when the Outlaw's marker first came: placing it then was no
  // reveal (the watcher came in between two), only a later count is.
  std::optional<std::int32_t> firstCount_;
};

}  // namespace pursuit
