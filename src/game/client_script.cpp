#include "game/client_script.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "game/disappering_text.h"
#include "game/item_controller.h"
#include "game/player_controller.h"
#include "loading/scene_loader.h"
#include "location/border_script.h"
#include "location/gps.h"
#include "menu/menu_script.h"
#include "menu/session.h"
#include "platform/debug_log.h"
#include "platform/engine.h"
#include "platform/line_renderer.h"
#include "platform/map_view.h"
#include "platform/text.h"
#include "protocol/number_format.h"
#include "protocol/query_encoding.h"
#include "settings/preference_keys.h"
#include "util/interval_passed.h"

namespace pursuit {

namespace {

constexpr Color kOutlawColor{0, 0, 0, 1};

void SetLabel(GameObject* element, const std::string& text) {
  if (!element)
    return;
  if (Text* label = element->GetComponentInChildren<Text>(true))
    label->text = text;
}

void Show(GameObject* element, bool shown) {
  if (element)
    element->SetActive(shown);
}

double SecondsSince(UtcInstant now, UtcInstant start) {
  return std::chrono::duration<double>(now - start).count();
}

bool HoldsUnused(const ItemResponse& item, const std::optional<std::string>& playerId) {
  return item.activated == 0 && item.ownerId && playerId && *item.ownerId == *playerId;
}

std::string Replace(std::string text, const std::string& placeholder, const std::string& value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos)
    text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace

bool ClientScript::IntervalPassed() const {
  return pursuit::IntervalPassed(interval, engine().time());
}

Vec2 ClientScript::LastLocation() const {
  return GPS::ToXY(GPS::Location(engine()));
}

LocationFix ClientScript::LastPosition() const {
  return GPS::Location(engine());
}

Color ClientScript::PlayerColor(std::int32_t colorIndex) const {
  if (playerColors.empty())
    return kOutlawColor;
  const auto size = static_cast<std::int32_t>(playerColors.size());
  return playerColors[static_cast<std::size_t>(((colorIndex % size) + size) % size)];
}

Color ClientScript::MarkerColor(const Player& player) const {
  return player.playertype == PlayerType::bountyHunter ? PlayerColor(player.colorIndex)
                                                       : kOutlawColor;
}

MapView* ClientScript::Map() const {
  return map;
}

GameObject* ClientScript::MapWorld() const {
  return mapWorld;
}

Vec3 ClientScript::WorldPosition(float latitude, float longitude) const {
  MapView* view = Map();
  if (!view)
    throw std::runtime_error("the game scene has no object \"Map\" with a MapView");
  return view->GeoToWorldPosition(latitude, longitude);
}

void ClientScript::Vibrate() {
  if (engine().preferences().GetInt(kVibrationsKey) == 1)
    engine().device().Vibrate();
}

void ClientScript::Awake() {
  mainThread_ = std::this_thread::get_id();
}

void ClientScript::Start() {
  log().Info("CLIENTSCRIPT START CALLED");
  engine().device().SetKeepScreenOn(true);
  playerColors.insert(playerColors.end(), {{1, 0, 0, 1},
                                           {0, 0, 1, 1},
                                           {0, 1, 0, 1},
                                           {1, 0.92156863f, 0.015686275f, 1},
                                           {0, 1, 1, 1},
                                           {0.5f, 0.5f, 0.5f, 1},
                                           {1, 0, 1, 1},
                                           {1, 1, 1, 1}});
  Show(itemButton, false);
  Show(ResultsButton, false);
  session().gameCreatorIsRestarting = false;
  StartTask(getParameters.Send(*this, {session().joinedGameId}));
  SendAndGetData();
}

void ClientScript::Update() {
  if (IntervalPassed())
    SendAndGetData();
}

void ClientScript::SendAndGetData() {
  if (GPS::Available(engine())) {
    const Vec2 xy = LastLocation();
    const LocationFix fix = LastPosition();
    StartTask(
        sendPlayerData.Send(*this, {session().ID.value_or(""), FormatPosition(xy.x),
                                    FormatPosition(xy.y), FormatPosition(fix.latitude),
                                    FormatPosition(fix.longitude), 0, 1, session().joinedGameId}));
  }
  StartTask(getPlayerData.Send(*this, {session().joinedGameId, 0}));
  StartTask(getItems.Send(*this, {session().joinedGameId}));
}

void ClientScript::ApplyParameters(const std::optional<StringMap>& paramsDict) {
  session().parameters = paramsDict;
  if (!paramsDict)
    return;
  const std::string* radius = paramsDict->Find("paramGameRadius");
  const auto metres = radius ? ParseWholeNumber(*radius) : std::nullopt;
  if (!metres) {
    log().Warning("paramGameRadius is missing or not a whole number");
    return;
  }
  if (border)
    border->SetRadius(static_cast<float>(*metres));
}

void ClientScript::UpdatePlayers(const std::optional<GameData>& gameData) {
  ++numberUpdatePlayer;
  if (!gameData) {
    running = false;
    log().Warning("gameData was null");
    return;
  }
  if (std::this_thread::get_id() != mainThread_)
    log().Warning("OMGGGGGGGGG");
  if (running)
    log().Warning("Two UpdatePlayers are running???");
  running = true;

  if (LastCenterLatitude != gameData->centerLatitude ||
      LastCenterLongitude != gameData->centerLongitude)
    session().mapNeedsCentering = true;
  if (session().mapNeedsCentering) {
    if (MapView* view = Map()) {
      view->SetCenterLatitudeLongitude(gameData->centerLatitude, gameData->centerLongitude);
      view->UpdateMap(gameData->centerLatitude, gameData->centerLongitude, session().mapZoom);
      session().mapNeedsCentering = false;
      LastCenterLatitude = gameData->centerLatitude;
      LastCenterLongitude = gameData->centerLongitude;
      log().Info("Map was updated");
    }
  }
  log().Info(LogText({"Updating players at time ", FormatGeneral(engine().time().time, 7)}));

  const auto started =
      gameData->gameStarted ? ParseGameClock(*gameData->gameStarted) : std::nullopt;
  if (!started)
    return;
  session().startTime = *started;
  const double E = SecondsSince(engine().time().utcNow, session().startTime);

  const Player* me = nullptr;
  const std::vector<Player> none;
  const std::vector<Player>& list = gameData->Players ? *gameData->Players : none;
  for (const Player& p : list) {
    if (p.id && session().ID && *p.id == *session().ID) {
      me = &p;
      break;
    }
  }

  const std::string* headStartText =
      session().parameters ? session().parameters->Find("paramHeadStart") : nullptr;
  const auto headStart = headStartText ? ParseWholeNumber(*headStartText) : std::nullopt;
  if (!headStart)
    return;
  const std::int32_t H = *headStart;

  if (E < H) {
    if (newsText)
      newsText->SetText("Bounty Hunters stand still while Outlaw moves during head start",
                        static_cast<float>(H - E));
    SetLabel(CountdownDescription, "Outlaw's Head Start Countdown");
  } else if (!gameOver && E < H + 10) {
    const bool hunter = me && me->playertype != PlayerType::outlaw;
    if (newsText)
      newsText->SetText(hunter ? "GO catch the Outlaw!" : "Run away from Bounty Hunters!", 10);
    SetLabel(CountdownDescription, "Outlaw's Reveal Countdown");
  }

  // Each player's marker is found once, through an index of the markers by id (the first of
  // each id, as a walk from the front finds it), kept from the last answer while the markers
  // are the same: one lookup per player, not a walk of the list.
  constexpr std::size_t kNone = decltype(playerIndex_)::npos;
  playerIndex_.Sync(players);
  std::vector<std::size_t> markerOf(list.size(), kNone);
  std::vector<bool> listed(players.size(), false);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::size_t found = playerIndex_.Find(list[i].id ? std::string_view(*list[i].id) : "");
    if (found == kNone)
      continue;
    markerOf[i] = found;
    // A player without an id names no marker (its lookup is by "").
    if (list[i].id)
      listed[found] = true;
  }
  // A marker destroyed from elsewhere reads as not set and drops out as well.
  std::vector<PlayerController*> kept(players.size(), nullptr);
  std::size_t left = 0;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (!players[i])
      continue;
    if (!listed[i]) {
      log().Warning("DESTORYING " + players[i]->id);
      players[i]->gameObject().Destroy();
      continue;
    }
    kept[i] = players[i];
    players[left++] = players[i];
  }
  players.resize(left);

  float g = 0;
  if (me && me->outOfBounds == 1 && !gameOver) {
    log().Info("Client ran out of boundary");
    Vibrate();
    if (newsText)
      newsText->SetText("You are out of game radius!", 5);
    g = numberUpdatePlayer % 2 == 0 ? 1.0f : 0.0f;
  }
  if (borderSprite)
    borderSprite->color = {1, g, 0, 0.3f};

  // Markers made for this answer, for a later player of the same id.
  std::unordered_map<std::string_view, PlayerController*> made;
  std::optional<double> revealTime;
  const Sprite* ghost = nullptr;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Player& p = list[i];
    PlayerController* m = markerOf[i] == kNone ? nullptr : kept[markerOf[i]];
    if (!m) {
      const std::string_view pid = p.id ? std::string_view(*p.id) : "";
      const auto found = made.find(pid);
      if (found != made.end()) {
        m = found->second;
      } else {
        const std::size_t before = players.size();
        CreatePlayer(*gameData, p);
        if (players.size() > before)
          m = made.try_emplace(players.back()->id, players.back()).first->second;
      }
    }
    if (!m)
      return;
    m->isDead = p.isDead;
    if (p.isDead == 1) {
      if (SpriteRenderer* body = m->GetSpriteRenderer()) {
        if (!ghost)
          ghost = engine().resources().LoadSprite(kGhostSprite);
        body->sprite = ghost;
      }
    }
    m->speed = p.speed;
    const Vec3 W = WorldPosition(p.latitude, p.longitude);
    if (!revealTime) {
      const std::string* revealText = session().parameters->Find("paramRevealTime");
      if (!revealText)
        return;
      revealTime = ParseEitherDecimal(*revealText);
      if (!revealTime)
        return;
    }
    const double R = *revealTime;
    if (p.playertype == PlayerType::bountyHunter || (me && me->playertype == PlayerType::outlaw)) {
      m->Move({W.x, W.y});
      m->targetRotation = p.direction;
    } else {
      const float k = std::floor(static_cast<float>(E - H) / static_cast<float>(R));
      if (k > static_cast<float>(lastTime)) {
        m->MoveInstant({W.x, W.y});
        m->RotateInstant(p.direction);
        // A reveal time of 0 makes k infinite: no count can pass it, so every answer after the
        // head start reveals (and converting it would be undefined).
        if (k < static_cast<float>(std::numeric_limits<std::int32_t>::max()))
          lastTime = static_cast<std::int32_t>(k);
      }
    }
    m->SetColor(MarkerColor(p));
  }

  if (gameData->gameWinnerTeam && !gameData->gameWinnerTeam->empty() && !gameOver)
    GameOver(*gameData);
  running = false;
}

void ClientScript::CreatePlayer(const GameData& /*gameData*/, const Player& playerData) {
  GameObject* world = MapWorld();
  GameObject* marker = world ? engine().resources().Instantiate(kPlayerTemplate, *world) : nullptr;
  PlayerController* controller = marker ? marker->GetComponent<PlayerController>() : nullptr;
  if (!controller) {
    log().Error("the \"Player\" template must hold a PlayerController and \"MapWorld\" must exist");
    return;
  }
  controller->id = playerData.id.value_or("");
  controller->playerName = playerData.playerName.value_or("");
  controller->playerType = playerData.playertype;
  const Vec3 W = WorldPosition(playerData.latitude, playerData.longitude);
  marker->transform().localPosition = {W.x, W.y, 0};
  players.push_back(controller);
}

void ClientScript::UpdateItems(const std::optional<std::vector<ItemResponse>>& itemsFromServer) {
  const std::optional<std::string>& me = session().ID;
  std::int32_t held = 0;
  for (const ItemResponse& item : itemsInGame)
    held += HoldsUnused(item, me) ? 1 : 0;
  session().itemCount = held;
  if (numberUpdatePlayer == 0)
    return;
  log().Info("In Update items");
  // Assigned over the old list: its elements' strings keep their buffers from poll to poll.
  if (itemsFromServer)
    itemsInGame = *itemsFromServer;
  else
    itemsInGame.clear();

  // Markers by id (kept from the last answer while the markers are the same), each id
  // compared as text in a fixed buffer; a marker that an activated item names is kept, instead
  // of walking one list per element of the other. Markers made for this answer are found by
  // a later item of the same id.
  itemIndex_.Sync(items);
  std::unordered_map<std::string_view, std::size_t> made;
  std::vector<bool> kept(items.size(), false);
  bool holds = false;
  for (const ItemResponse& item : itemsInGame) {
    holds = holds || HoldsUnused(item, me);
    if (item.activated != 1)
      continue;
    const Uuid::Text text = item.itemId.ToText();
    const std::string_view id(text.data(), text.size());
    const std::size_t found = itemIndex_.Find(id);
    if (found != decltype(itemIndex_)::npos) {
      kept[found] = true;
      continue;
    }
    if (made.contains(id))
      continue;
    const std::size_t before = items.size();
    CreateItem(item);
    if (items.size() > before) {
      made.try_emplace(items.back()->itemId, before);
      kept.push_back(true);
    }
  }
  std::size_t left = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i])
      continue;
    if (!kept[i]) {
      items[i]->gameObject().Destroy();
      continue;
    }
    items[left++] = items[i];
  }
  items.resize(left);
  if (!itemButton)
    return;
  if (holds) {
    if (!itemButton->activeInHierarchy())
      Vibrate();
    itemButton->SetActive(true);
  } else {
    itemButton->SetActive(false);
  }
}

void ClientScript::CreateItem(const ItemResponse& item) {
  log().Info("Trying to create an item");
  if (item.itemType != 0)
    return;
  log().Info("Item is a PoisonBomb");
  if (item.activated != 1)
    return;
  log().Info("item PoisonBomb is activated!!!");
  GameObject* world = MapWorld();
  GameObject* marker = world ? engine().resources().Instantiate(kPoisonTemplate, *world) : nullptr;
  ItemController* controller = marker ? marker->GetComponent<ItemController>() : nullptr;
  if (!controller) {
    log().Error("the \"Poison\" template must hold an ItemController and \"MapWorld\" must exist");
    return;
  }
  controller->itemId = item.itemId.ToString();
  controller->ActivatedTime = item.activateTime;
  log().Info(LogText({"ITEMS longitude, latitude: ", FormatGeneral(item.longitude, 7), "  ",
                      FormatGeneral(item.latitude, 7)}));
  const Vec3 W = WorldPosition(item.latitude, item.longitude);
  log().Info(
      LogText({"ITEMS WORLDPOS x, y: ", FormatGeneral(W.x, 7), "  ", FormatGeneral(W.y, 7)}));
  marker->transform().localPosition = {W.x, W.y, 0};
  controller->MoveInstant({W.x, W.y});
  items.push_back(controller);
  Vibrate();
}

void ClientScript::ActivateItemButtonClicked() {
  const ItemResponse* chosen = nullptr;
  for (const ItemResponse& item : itemsInGame) {
    if (HoldsUnused(item, session().ID)) {
      chosen = &item;
      break;
    }
  }
  if (!chosen)
    return;
  std::string lat = "0", lon = "0", x = "0", y = "0";
  if (GPS::Available(engine())) {
    const LocationFix fix = LastPosition();
    const Vec2 xy = LastLocation();
    lat = FormatPosition(fix.latitude);
    lon = FormatPosition(fix.longitude);
    x = FormatPosition(xy.x);
    y = FormatPosition(xy.y);
  }
  log().Info("Activating item: " + chosen->itemId.ToString() + " " + lon + " " + lat + " " + x +
             " " + y);
  StartTask(activateItem.Send(*this, {chosen->itemId, lat, lon, x, y}));
}

void ClientScript::TryCatch() {
  StartTask(SendTryCatch());
}

FrameTask ClientScript::SendTryCatch() {
  HttpRequest request;
  request.url = Replace(Replace(urlSendTryCatch, "{0}", PercentEncode(session().ID.value_or(""))),
                        "{1}", PercentEncode(session().joinedGameId));
  request.timeoutSeconds = kTryCatchTimeout;
  const std::unique_ptr<HttpCall> call = engine().http().Send(std::move(request));
  HttpCall* pending = call.get();
  auto finished = [pending] { return pending->Done(); };
  co_await WaitUntil(finished);
  ShowTryCatchAnswer(call->Response());
}

void ClientScript::ShowTryCatchAnswer(const HttpResponse& response) {
  log().Info(response.body);
  const Decoded<TryCatchResponse> answer = DecodeAnswer<TryCatchResponse>(response.body);
  // No connection or no decodable body: no message, the player may tap again.
  if (!answer.ok || !answer.value)
    return;
  if (newsText)
    newsText->SetText(answer.value->found ? "Found a hider!" : "Found no hider");
}

void ClientScript::GameOver(const GameData& gameData) {
  gameOver = true;
  Show(CountdownTimer, false);
  Show(CountdownDescription, false);
  std::string winner;
  std::string condition;
  if (gameData.gameWinnerTeam == "outlaw") {
    if (newsText)
      newsText->SetText("Outlaw won! Game ended", kGameOverNewsSeconds);
    winner = "Outlaw";
  } else {
    winner = "Bounty Hunters";
    if (!gameData.gameWinnerPlayer || gameData.gameWinnerPlayer->empty()) {
      if (newsText)
        newsText->SetText("Bounty Hunters won!", kGameOverNewsSeconds);
    } else {
      const std::string n = MenuScript::Base64Decode(*gameData.gameWinnerPlayer);
      if (newsText)
        newsText->SetText("Bounty Hunters won! Found by " + n, kGameOverNewsSeconds);
      condition = "Outlaw caught by\n" + n;
    }
  }
  Vibrate();
  log().Info("Getting Trace");
  StartTask(getPlayerData.Send(*this, {session().joinedGameId, 1}));
  Show(gameTimeBar, false);
  Show(ResultsButton, true);
  SetLabel(WinnerTeamTxt, "Game won by\n" + winner);
  SetLabel(WinConditionTxt, condition);
  Show(GameOverPanel, true);
}

void ClientScript::CreateTrace(const std::optional<GameData>& gameData) {
  if (!gameData || !gameData->Players)
    return;
  const std::vector<Player>& list = *gameData->Players;
  bool anyPath = false;
  for (const Player& p : list)
    anyPath = anyPath || (p.trace && !p.trace->empty());
  if (!anyPath)
    return;

  const char separator = engine().device().DecimalSeparator();
  std::string names;
  std::string distances;
  for (const Player& p : list) {
    names += MenuScript::Base64Decode(p.playerName.value_or("")) + "\n";
    distances += FormatFixed(p.traceLength / 1000.0, 2, separator) + " km\n";
  }
  SetLabel(PlayerDistanceLeft, names);
  SetLabel(PlayerDistanceRight, distances);

  GameObject* world = MapWorld();
  for (const Player& p : list) {
    log().Info("Creating trace for: " + p.id.value_or(""));
    GameObject* line = world ? engine().resources().Instantiate(kTraceTemplate, *world) : nullptr;
    LineRenderer* renderer = line ? line->GetComponent<LineRenderer>() : nullptr;
    if (!renderer) {
      log().Error("the \"Trace\" template must hold a LineRenderer and \"MapWorld\" must exist");
      return;
    }
    if (p.trace) {
      renderer->positions.reserve(p.trace->size());
      for (const TimeLocation& point : *p.trace)
        renderer->positions.push_back(WorldPosition(point.latitude, point.longitude));
    }
    const Color c = MarkerColor(p);
    renderer->startColor = c;
    renderer->endColor = c;
  }
}

void ClientScript::LoadMenu() {
  SceneLoader::Instance(engine()).LoadScene("MenuScene", "LoadingScreen");
}

void ClientScript::MenuButtonClicked() {
  session().autoJoinNewGame = "";
  session().gameCreatorIsRestarting = false;
  LoadMenu();
}

void ClientScript::CreateNewGameButton() {
  session().autoJoinNewGame = "";
  session().gameCreatorIsRestarting = true;
  LoadMenu();
}

void ClientScript::JoinNewGameButton() {
  StartTask(getFollowingGame.Send(*this, {session().joinedGameId}));
}

void ClientScript::GetFollowingGame(const std::optional<StringClass>& newGame) {
  if (!newGame)
    return;
  const std::string key = newGame->gameKey.value_or("");
  log().Info("Client joining: " + key);
  session().autoJoinNewGame = key;
  LoadMenu();
}

}  // namespace pursuit
