// The game scene's controller. Its cross-scene fields (ID, startTime, parameters, ... in the
// engine's Session) carry the player, the game's start and its parameters to every component of
// the game scene, and are set by the lobby before the scene loads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/catch_attempt.h"
#include "game/game_over_panel.h"
#include "game/item_controller.h"
#include "game/item_markers.h"
#include "game/map_markers.h"
#include "game/player_controller.h"
#include "game/player_markers.h"
#include "menu/session.h"
#include "platform/component.h"
#include "platform/frame_task.h"
#include "platform/frame_time.h"
#include "platform/game_object.h"
#include "platform/handle.h"
#include "platform/location_service.h"
#include "platform/sprite_renderer.h"
#include "platform/vector_math.h"
#include "protocol/date_time.h"
#include "protocol/rest_get.h"
#include "protocol/rest_send.h"
#include "protocol/string_map.h"
#include "protocol/wire_records.h"

namespace pursuit {

class BorderScript;
class DisapperingText;

class ClientScript : public Component {
 public:
  static constexpr const char* kPlayerTemplate = kPlayerMarkerTemplate;
  static constexpr const char* kPoisonTemplate = kPoisonMarkerTemplate;
  static constexpr const char* kTraceTemplate = kTraceLineTemplate;

  // Configured with the scene.
  Handle<MapView> map;          // on the scene object "Map"
  Handle<GameObject> mapWorld;  // "MapWorld", the parent of markers, items and paths
  Handle<BorderScript> border;
  Handle<SpriteRenderer> borderSprite;
  Handle<GameObject> itemButton;
  Handle<GameObject> ResultsButton;
  Handle<GameObject> GameOverPanel;
  Handle<GameObject> WinnerTeamTxt;
  Handle<GameObject> WinConditionTxt;
  Handle<GameObject> PlayerDistanceLeft;
  Handle<GameObject> PlayerDistanceRight;
  Handle<GameObject> CountdownDescription;
  Handle<GameObject> CountdownTimer;
  Handle<GameObject> gameTimeBar;
  std::vector<Handle<PlayerController>> players;
  std::vector<Handle<ItemController>> items;
  std::vector<ItemResponse> itemsInGame;
  float interval = 1;
  float LastCenterLatitude = 0;
  float LastCenterLongitude = 0;
  std::vector<Color> playerColors;
  Handle<DisapperingText> newsText;
  bool gameOver = false;
  // A watcher's page: no player of the game. It reports no position and is told what the
  // hunters are told.
  bool watching = false;
  RestGET<GameData> getPlayerData;
  RestGET<StringClass> getFollowingGame;
  RestGET<std::vector<ItemResponse>> getItems;
  RestSEND sendPlayerData;
  RestSEND activateItem;
  RestGET<StringMap> getParameters;
  std::int32_t lastTime = -1;
  bool running = false;
  std::int32_t numberUpdatePlayer = 0;
  std::string urlSendTryCatch = "https://localhost/api/TryCatch?id={0}&gameId={1}";

  bool IntervalPassed() const;
  void SendAndGetData();
  void ApplyParameters(const std::optional<StringMap>& paramsDict);
  void UpdatePlayers(const std::optional<GameData>& gameData);
  void CreatePlayer(const GameData& gameData, const Player& playerData);
  void UpdateItems(const std::optional<std::vector<ItemResponse>>& itemsFromServer);
  void CreateItem(const ItemResponse& item);
  void ActivateItemButtonClicked();
  void TryCatch();
  FrameTask SendTryCatch();
  void GameOver(const GameData& gameData);
  void CreateTrace(const std::optional<GameData>& gameData);
  void MenuButtonClicked();
  void CreateNewGameButton();
  void JoinNewGameButton();
  void GetFollowingGame(const std::optional<StringClass>& newGame);

  Vec2 LastLocation() const;
  LocationFix LastPosition() const;
  // `playerColors` by index, wrapping round it (TableColor).
  Color PlayerColor(std::int32_t colorIndex) const { return TableColor(playerColors, colorIndex); }
  // A player's colour on the map and on its path: the table's for a hunter, black for the Outlaw.
  Color MarkerColor(const Player& player) const {
    return pursuit::MarkerColor(playerColors, player);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  // The engine's cross-scene state.
  Session& session() const { return Session::Of(engine()); }
  GameMap Map() const { return {engine().resources(), mapWorld, map}; }
  void Vibrate();
  void ShowNews(const std::string& text, float seconds);
  void ShowTryCatchAnswer(const HttpResponse& response);
  void LoadMenu();

  // The steps of one game-state answer, in order. Each that lacks a value it needs answers
  // false (or nothing): the answer stops there, and what was done stays done.
  struct AnswerClock {
    double elapsed;  // seconds since the game started, taken once per answer
    std::int32_t headStart;
    const Player* me;  // the local player in the answer, if listed
  };
  bool BeginAnswer(const std::optional<GameData>& gameData);
  void CentreTheMap(const GameData& gameData);
  std::optional<AnswerClock> ReadTheClock(const GameData& gameData);
  void ShowCountdownNews(const AnswerClock& clock);
  void WarnAtTheEdge(const Player* me);
  bool SyncMarkers(const GameData& gameData, const AnswerClock& clock,
                   const std::vector<PlayerController*>& markerOf);
  void ApplyReveal(PlayerController& marker, const Player& player, Vec3 at,
                   const AnswerClock& clock, double revealPeriod);
  void DetectTheEnd(const GameData& gameData);

  std::thread::id mainThread_;
  // Markers by id across answers (rebuilt when `players` or `items` changed).
  PlayerMarkerIndex playerIndex_;
  ItemMarkerIndex itemIndex_;
};

}  // namespace pursuit
