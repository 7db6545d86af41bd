// The menu scene's controller. Its cross-scene fields (joinedGameId, ... in the engine's Session)
// carry the chosen game from the menu into the game scene; the name codec is shared by
// everything that shows a player's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "menu/game_creation.h"
#include "menu/game_lobby.h"
#include "menu/menu_backdrop.h"
#include "menu/player_identity.h"
#include "menu/session.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/map_view.h"
#include "protocol/name_codec.h"
#include "protocol/rest_get.h"
#include "protocol/rest_post.h"
#include "protocol/rest_send.h"
#include "protocol/string_map.h"
#include "protocol/wire_records.h"

namespace pursuit {

class Button;
class InputField;
class MenuGroup;
class Text;

// Requests and answers are separate steps: a click or Update starts a request as a frame task, and
// a handler taking an optional response applies the result later. What must survive the wait is
// kept in these fields or the session. An empty optional leaves the state alone, except in
// SetNearbyGames, which clears the list.
class MenuScript : public Component {
 public:
  // The qualified call is needed, since the plain name would find this member and recurse without
  // end.
  static std::string Base64Encode(std::string_view text) { return pursuit::Base64Encode(text); }
  static std::string Base64Decode(std::string_view encoded) {
    return pursuit::Base64Decode(encoded);
  }

  static constexpr GeoPoint kFallbackCentre = kBackdropFallbackCentre;
  static constexpr float kMapZoom = kBackdropZoom;
  static constexpr float kMapScale = kBackdropScale;
  static constexpr std::size_t kNickLength = kNickCodeUnits;
  static constexpr float kSecondsPerMinute = kSecondsPerGameMinute;

  // Spaces out the lobby polls and the GPS check; the map's breathing runs every frame regardless.
  float interval = 1;  // seconds
  // The background map, on the scene object "Map".
  Handle<MapView> map;
  // Starts true, so the first frame with a map centres it even when there is no fix yet.
  bool mapNeedsUpdate = true;
  // The previous frame's availability, kept to recognise the moment a fix appears.
  bool wasGPSAvailable = false;
  Handle<InputField> NameField;
  Handle<InputField> NameFieldJoinNearby;
  Handle<InputField> NameFieldJoinCode;
  Handle<InputField> NameFieldGameCreate;
  // The status code as text, the form StatusOpensTheGame compares. It is empty until the first
  // lobby, which opens nothing.
  std::string gameStatus;
  // Shared by the map, the creation and the nearby query; each may refresh it from a fix, and
  // without one the last value serves.
  GeoPoint centervecGeo = kFallbackCentre;
  // The last nearby answer. The join buttons index into it, so it has to stay in step with their
  // labels.
  NearbyGamesResponse ng;
  std::string createdLobbyKey;
  Handle<MenuGroup> menuGroup;
  Handle<GameObject> menuStart;
  Handle<GameObject> menuCreate;
  Handle<GameObject> menuJoin;
  Handle<GameObject> menuLobbyJoin;
  Handle<GameObject> menuStats;
  Handle<GameObject> menujoinWithCode;
  Handle<GameObject> menuSettings;
  Handle<GameObject> menuNoGPS;
  Handle<Text> JoinCodeControl;
  Handle<GameObject> JoinCodeInputControl;
  Handle<Text> GameFindTextControl;
  Handle<Button> StartButton;
  Handle<Text> ClickToSelectOutLawTxt;
  Handle<InputField> ParamRevealTimeControl;
  Handle<InputField> ParamMaxGameTimeControl;
  Handle<InputField> ParamGameRadiusControl;
  Handle<InputField> ParamHeadStartControl;
  Handle<Button> GameButton01;
  Handle<Button> GameButton02;
  Handle<Button> GameButton03;
  Handle<Text> StatBountyHuntValueTxt;
  Handle<Text> StatOutlawValueTxt;
  Handle<Text> StatRunKMValueTxt;
  Handle<GameObject> warningPlayers;
  // The direction has to be remembered between frames, because a scale of 0.005 occurs on the way
  // down as well as on the way up.
  bool zoomout = true;
  RestSEND sendUpdateGameStatus;
  RestGET<std::string> getGameStatus;
  RestGET<GameJoinResponse> getLatestJoinedGame;
  RestGET<PlayersInGameResponse> getPlayersInGame;
  RestGET<NearbyGamesResponse> getNearbyGames;
  RestPOST<GameJoinResponse> joinGame;
  RestSEND leaveGame;
  RestPOST<GameCreatedResponse> createNewGame;
  RestGET<StatsResponse> getStats;
  // In the create screen's units. Creations work on a copy, so these values can refill the fields
  // each time.
  StringMap defaultParams = DefaultParams();
  // Once set, OpenGame does nothing more, which keeps a start click and a status poll from both
  // loading the scene.
  bool openGameLock = false;

  static StringMap DefaultParams() { return DefaultGameParameters(); }

  // Identity
  std::string ID() { return GetClientId(); }
  std::string GetClientId();
  std::string GetClientNick();
  void OnNickChanged();
  void OnNickChangedJoinNearby();
  void OnNickChangedJoinCode();
  void OnNickChangedGameCreate();
  bool IntervalPassed() const;

  // Main menu
  void ButtonBackClicked();
  void MenuSettingsClicked();
  void OpenTutorialBtn();

  // Creation and lobby
  void MenuCreateGameClicked();
  // Creates the game from the fields; the lobby it shows has no code or start button until the
  // answers are in.
  void MenuCreateLobbyClicked();
  void CreateGameClient(const std::optional<GameCreatedResponse>& resp);
  void RefreshPlayersJoinedControl();
  void SetPlayersInGame(const std::optional<PlayersInGameResponse>& p);
  // Sends a status poll and opens the game scene once the last status taken is "1" or "2".
  void RefreshJoinedGameStatus();
  void SetGameStatus(const std::optional<std::string>& status);
  // gameStatus back to "0" for a lobby joined or left.
  void NewLobby();
  // Pass true to be warned when fewer than two players are known, false to start regardless.
  void ButtonStartGameClicked(bool checkCount);
  void ButtonBackClickedFromLobby();
  void ButtonCancelCreateLobbyClicked();
  void OpenGame();
  static std::string GamestatusToTxt(std::int32_t i) { return GameStatusText(i); }

  // Joining
  void MenuJoinGameClicked();
  void SetNearbyGames(const std::optional<NearbyGamesResponse>& res);
  // The three handlers pass positions from zero, matching the order in which SetNearbyGames labels
  // the buttons.
  void JoinGame01BtnClicked() { JoinListedGame(0); }
  void JoinGame02BtnClicked() { JoinListedGame(1); }
  void JoinGame03BtnClicked() { JoinListedGame(2); }
  void MenuJoinWithCodeClicked();
  void MenuJoinGameWithCodeClicked();
  void SetGameJoin(const std::optional<GameJoinResponse>& resp);
  void SetLatestJoinedGameKey(const std::optional<GameJoinResponse>& game);
  void DeactivateDelayed(GameObject& control, std::int32_t seconds);

  // Statistics
  void MenuStatsClicked();
  void SetGameStats(const std::optional<StatsResponse>& r);

  // The label of one nearby game, as its button shows it.
  std::string NearbyGameLabel(const GameDto& game) const;

 protected:
  void Start() override;
  void Update() override;

 private:
  // The engine's cross-scene state.
  Session& session() const { return Session::Of(engine()); }
  void StoreNick(const InputField* field);
  void JoinListedGame(std::size_t position);
  // The type is "1" when the creator joins the game just made and "0" for the other joins.
  void SendJoin(const std::string& code, const char* type);
  InputField* JoinCodeField() const;
  FrameTask HideAfter(GameObject& control, std::int32_t seconds);
  // One getGameStatus request, counted so that answers of a lobby left behind are known.
  FrameTask PollGameStatus();
  void UpdateMap();

  // Example: a poll begins in visit 0, then NewVisit makes it visit 1 with one stale poll. Answers
  // are refused until End(0) brings the stale count back to zero, and the next poll's answer is
  // taken.
  LobbyStatusPolls statusPolls_;
};

}  // namespace pursuit
