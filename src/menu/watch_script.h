// The watch link's first screen: turns the link's code (or a game's id) into the game through
// the backend's read-only look-up, waits while the game is in its lobby, and opens the
// watcher's map once it runs or is over. A watcher joins nothing and is nobody's player.
#pragma once

#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/text.h"
#include "protocol/rest_get.h"
#include "protocol/wire_records.h"

namespace pursuit {

class WatchScript : public Component {
 public:
  static constexpr const char* kWatchGameScene = "WatchGameScene";

  Handle<Text> message;
  // The look-up's period: the lobby's, so a watcher asks no more often than a player.
  float interval = 1;
  RestGET<WatchedGame> watchGame;

  void ShowGame(const std::optional<WatchedGame>& game);
  void ShowNoAnswer();

 protected:
  void Start() override;
  void Update() override;

 private:
  void Ask();

  std::string key_;
  // Asking again each period: while there is no answer yet and while the game waits in its
  // lobby; not once no game has the key, nor once the map is opening.
  bool asking_ = true;
  // The game runs or is over: its map opens as soon as the scene loader takes a change.
  bool opening_ = false;
};

}  // namespace pursuit
