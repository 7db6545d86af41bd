/*
 * Finds out step by step whether the last joined game can be reopened. LatestJoinedGame keeps the
 * id and asks for the status, SetGameStatus asks for the players only if the game is being played,
 * and SetPlayers shows the buttons if this client is among them. A step that fails its check just
 * stops the chain. BackToGameClicked fills the Session before it loads the game scene.
 */
#include "menu/return_to_game.h"

#include "loading/scene_loader.h"
#include "menu/players_joined_script.h"
#include "menu/session.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "settings/preference_keys.h"

namespace pursuit {
namespace {

constexpr const char* kGameScene = "GameScene";
constexpr const char* kLoadingScreen = "LoadingScreen";
// The status of a game being played.
constexpr const char* kPlaying = "1";

}  // namespace

void ReturnToGame::Awake() {
  ShowButtons(false);
}

void ReturnToGame::ShowButtons(bool shown) {
  for (const auto& button : BackToGameButtons) {
    if (button)
      button->SetActive(shown);
  }
}

// Only reads the store; unlike StoredClientId, it never makes an id.
std::string ReturnToGame::ClientId() const {
  return engine().preferences().GetString(kClientIdKey);
}

void ReturnToGame::LatestJoinedGame(const std::optional<GameJoinResponse>& game) {
  const std::string id = game ? game->gameId.value_or("") : "";
  if (id.empty())
    return;
  gameId_ = id;
  // A non-empty id means that game holds a value, so it can be dereferenced here.
  creator_ = game->createdBy && *game->createdBy == ClientId();
  StartTask(getGameStatus.Send(*this, {gameId_}));
}

void ReturnToGame::SetGameStatus(const std::optional<std::string>& status) {
  if (status && *status == kPlaying)
    StartTask(getPlayersInGame.Send(*this, {gameId_}));
}

void ReturnToGame::SetPlayers(const std::optional<PlayersInGameResponse>& players) {
  if (!players || !players->playerIds)
    return;
  const std::string me = ClientId();
  bool in = false;
  for (const PlayerAndColorIndex& p : *players->playerIds)
    in = in || (p.playerId && *p.playerId == me);
  if (!in)
    return;
  players_ = *players->playerIds;
  ShowButtons(true);
}

void ReturnToGame::BackToGameClicked() {
  if (gameId_.empty() || players_.empty())
    return;
  Session& session = Session::Of(engine());
  session.joinedGameId = gameId_;
  session.isClientGameCreator = creator_;
  session.ID = ClientId();
  session.players = players_;
  // After a page reload the lobby's Start, which also sets the palette, may not have run.
  if (session.playerColors.empty())
    session.playerColors = PlayersJoinedScript::Palette();
  ShowButtons(false);
  SceneLoader::Instance(engine()).LoadScene(kGameScene, kLoadingScreen);
}

}  // namespace pursuit
