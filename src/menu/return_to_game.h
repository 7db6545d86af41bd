// The way back into a game after the page was reloaded: the game this player joined last is
// asked for its status and players, and while it is being played with this player in it, the
// main menu shows "Back to your game". That restores the cross-scene state as the lobby sets it
// (the joined game, the player id, the players and their colours) and opens the game scene.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "protocol/rest_get.h"
#include "protocol/wire_records.h"

namespace pursuit {

class ReturnToGame : public Component {
 public:
  static constexpr const char* kLabel = "Back to your game";

  // One on each screen the page may open on: the main menu, and join-with-code for a page
  // opened by a game's link.
  std::vector<Handle<GameObject>> BackToGameButtons;
  RestGET<std::string> getGameStatus;
  RestGET<PlayersInGameResponse> getPlayersInGame;

  // Handler of the menu's latest-joined-game answer.
  void LatestJoinedGame(const std::optional<GameJoinResponse>& game);
  void SetGameStatus(const std::optional<std::string>& status);
  void SetPlayers(const std::optional<PlayersInGameResponse>& players);
  void BackToGameClicked();

 protected:
  void Awake() override;

 private:
  std::string ClientId() const;
  void ShowButtons(bool shown);

  std::string gameId_;
  bool creator_ = false;
  std::vector<PlayerAndColorIndex> players_;
};

}  // namespace pursuit
