/*
 * Polls for the game a watch link names, then opens its map. Start takes the key from the Session
 * and asks; Update asks again at each interval while asking_ holds. ShowGame ends the asking once
 * the answer names no game or one past its lobby; for the latter it fills the Session and sets
 * opening_, after which Update only waits for the scene loader.
 */
#include "menu/watch_script.h"

#include "loading/scene_loader.h"
#include "menu/session.h"
#include "platform/engine.h"
#include "util/interval_passed.h"

namespace pursuit {

namespace {

constexpr int kLobby = 0;

}  // namespace

void WatchScript::Start() {
  key_ = Session::Of(engine()).watchKey;
  if (key_.empty()) {
    // Keeps Update from asking with an empty key.
    asking_ = false;
    if (message)
      message->text = "This watch link names no game.";
    return;
  }
  if (message)
    message->text = "Looking for game " + key_ + "…";
  Ask();
}

void WatchScript::Update() {
  if (opening_) {
    // This scene's own change may still be under way, and the loader takes one at a time.
    SceneLoader& loader = SceneLoader::Instance(engine());
    if (!loader.Changing()) {
      opening_ = false;
      loader.LoadScene(kWatchGameScene, "LoadingScreen");
    }
    return;
  }
  if (asking_ && IntervalPassed(interval, engine().time()))
    Ask();
}

void WatchScript::Ask() {
  // A look-up slower than the interval is waited for, so requests do not pile up.
  if (watchGame.inFlight.count() == 0)
    StartTask(watchGame.Send(*this, {key_}));
}

void WatchScript::ShowGame(const std::optional<WatchedGame>& game) {
  if (!asking_)
    return;
  if (!game || !game->gameId || game->gameId->empty()) {
    asking_ = false;
    if (message)
      message->text = "No game has the code " + key_ + ". Check the link, or ask for a new one.";
    return;
  }
  // asking_ stays true here, so Update keeps polling until the game leaves its lobby.
  if (game->gameStatus == kLobby) {
    if (message)
      message->text = "Game " + game->gameKey.value_or(key_) +
                      " has not started yet. Its map shows here once it starts.";
    return;
  }
  asking_ = false;
  Session& session = Session::Of(engine());
  session.joinedGameId = *game->gameId;
  // Nobody's player: no marker is its own, no item its own.
  session.ID.reset();
  session.mapNeedsCentering = true;
  if (message)
    message->text = "Opening the map of game " + game->gameKey.value_or(key_) + "…";
  opening_ = true;
}

void WatchScript::ShowNoAnswer() {
  if (asking_ && message)
    message->text = "No answer from the server yet, trying again.";
}

}  // namespace pursuit
