/*
 * Runs the game scene by polling: Start and then Update at each interval report the player's
 * position and ask for the players and the items. UpdatePlayers works through one game state in a
 * fixed order, because the markers need a centred map, the clock and the parameters kept in the
 * session. Items are synchronised separately, once a player answer has been counted. When the end
 * is detected, GameOver switches the panels and asks for the traces, which CreateTrace draws. The
 * buttons leave for the menu and pass on through the session what should happen there.
 */
#include "game/client_script.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "game/disappering_text.h"
#include "game/game_poll.h"
#include "game/phase_news.h"
#include "game/play_area.h"
#include "loading/scene_loader.h"
#include "location/border_script.h"
#include "location/gps.h"
#include "platform/debug_log.h"
#include "platform/engine.h"
#include "platform/text.h"
#include "protocol/number_format.h"
#include "settings/preference_keys.h"
#include "util/interval_passed.h"

namespace pursuit {

namespace {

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

}  // namespace

bool ClientScript::IntervalPassed() const {
  // The qualifier is needed: without it the name would find this member, which takes no arguments.
  return pursuit::IntervalPassed(interval, engine().time());
}

Vec2 ClientScript::LastLocation() const {
  return GPS::ToXY(GPS::Location(engine()));
}

LocationFix ClientScript::LastPosition() const {
  return GPS::Location(engine());
}

void ClientScript::Vibrate() {
  // Only a stored 1 turns vibration on; any other value keeps the device still.
  if (engine().preferences().GetInt(kVibrationsKey) == 1)
    engine().device().Vibrate();
}

void ClientScript::ShowNews(const std::string& text, float seconds) {
  if (newsText)
    newsText->SetText(text, seconds);
}

void ClientScript::Awake() {
  // BeginAnswer compares against this thread, so it must be noted before the first answer arrives.
  mainThread_ = std::this_thread::get_id();
}

void ClientScript::Start() {
  log().Info("CLIENTSCRIPT START CALLED");
  engine().device().SetKeepScreenOn(true);
  // Appended, so colours already in the list keep their places in front of the table.
  playerColors.insert(playerColors.end(), kPlayerColorTable.begin(), kPlayerColorTable.end());
  Show(itemButton, false);
  Show(ResultsButton, false);
  // CreateNewGameButton sets this on the way to the menu; once a game scene runs, the restart is
  // over.
  session().gameCreatorIsRestarting = false;
  StartTask(getParameters.Send(*this, {session().joinedGameId}));
  SendAndGetData();
}

void ClientScript::Update() {
  if (IntervalPassed())
    SendAndGetData();
}

void ClientScript::SendAndGetData() {
  // A watcher has no position to report, and without a fix there is none to send. The two requests
  // below go out in either case.
  if (!watching && GPS::Available(engine()))
    StartTask(sendPlayerData.Send(*this, PositionReport(session().ID, LastLocation(),
                                                        LastPosition(), session().joinedGameId)));
  // The 0 marks an ordinary poll; GameOver sends a 1 in its place to ask for the traces.
  StartTask(getPlayerData.Send(*this, {session().joinedGameId, 0}));
  StartTask(getItems.Send(*this, {session().joinedGameId}));
}

void ClientScript::ApplyParameters(const std::optional<StringMap>& paramsDict) {
  // An empty answer is stored too, so the session then holds no parameters. A missing radius
  // further down leaves the border as it was.
  session().parameters = paramsDict;
  if (!paramsDict)
    return;
  const auto metres = GameRadius(*paramsDict);
  if (!metres) {
    log().Warning("paramGameRadius is missing or not a whole number");
    return;
  }
  if (border)
    border->SetRadius(static_cast<float>(*metres));
}

void ClientScript::UpdatePlayers(const std::optional<GameData>& gameData) {
  if (!BeginAnswer(gameData))
    return;
  CentreTheMap(*gameData);
  log().Info(LogText({"Updating players at time ", FormatGeneral(engine().time().time, 7)}));
  // From here a step without its value leaves `running` set: the next answer reports it.
  const std::optional<AnswerClock> clock = ReadTheClock(*gameData);
  if (!clock)
    return;
  ShowCountdownNews(*clock);
  // One entry per listed player, in list order and null where no marker exists yet. SyncMarkers
  // indexes it alongside the same list, so both must come from the same answer.
  const std::vector<PlayerController*> markerOf =
      DropStaleMarkers(players, playerIndex_, ListedPlayers(*gameData), log());
  WarnAtTheEdge(clock->me);
  // The end is looked for only after every listed player has a marker and its state; an answer
  // that stops early leaves that to the next one.
  if (!SyncMarkers(*gameData, *clock, markerOf))
    return;
  DetectTheEnd(*gameData);
  running = false;
}

bool ClientScript::BeginAnswer(const std::optional<GameData>& gameData) {
  // Counts empty answers as well. UpdateItems waits for this to leave 0, and the edge warning
  // takes it as an input.
  ++numberUpdatePlayer;
  if (!gameData) {
    running = false;
    log().Warning("gameData was null");
    return false;
  }
  // This check and the next only log; the answer is handled all the same.
  if (std::this_thread::get_id() != mainThread_)
    log().Warning("OMGGGGGGGGG");
  if (running)
    log().Warning("Two UpdatePlayers are running???");
  running = true;
  return true;
}

void ClientScript::CentreTheMap(const GameData& gameData) {
  if (CentreMoved(LastCenterLatitude, LastCenterLongitude, gameData))
    session().mapNeedsCentering = true;
  // Without a map the flag stays set, so a later answer centres it. The last centre is stored only
  // after the map has really moved, or a change could be lost.
  if (!session().mapNeedsCentering || !map)
    return;
  map->SetCenterLatitudeLongitude(gameData.centerLatitude, gameData.centerLongitude);
  map->UpdateMap(gameData.centerLatitude, gameData.centerLongitude, session().mapZoom);
  session().mapNeedsCentering = false;
  LastCenterLatitude = gameData.centerLatitude;
  LastCenterLongitude = gameData.centerLongitude;
  log().Info("Map was updated");
}

std::optional<ClientScript::AnswerClock> ClientScript::ReadTheClock(const GameData& gameData) {
  const auto started = gameData.gameStarted ? ParseGameClock(*gameData.gameStarted) : std::nullopt;
  if (!started)
    return std::nullopt;
  // Kept in the session because the countdown display measures from the same instant. The elapsed
  // time is negative while the start still lies ahead of the device's clock.
  session().startTime = *started;
  const double elapsed = SecondsSince(engine().time().utcNow, session().startTime);
  // Null for someone not on the list, such as a watcher. It refers to this answer's data and
  // mustn't be kept once the answer is handled.
  const Player* me = FindPlayer(ListedPlayers(gameData), session().ID);
  const auto headStart = HeadStart(session().parameters);
  if (!headStart)
    return std::nullopt;
  return AnswerClock{elapsed, *headStart, me};
}

void ClientScript::ShowCountdownNews(const AnswerClock& clock) {
  // Watchers get the hunters' wording; a player missing from the list doesn't.
  const bool hunter = watching || (clock.me && clock.me->playertype != PlayerType::outlaw);
  const std::optional<PhaseNews> news =
      CountdownNews(clock.elapsed, clock.headStart, gameOver, hunter);
  if (!news)
    return;
  ShowNews(news->news, news->seconds);
  SetLabel(CountdownDescription, news->description);
}

void ClientScript::WarnAtTheEdge(const Player* me) {
  const EdgeWarning warning = EdgeWarningFor(me, gameOver, numberUpdatePlayer);
  if (warning.warn) {
    log().Info("Client ran out of boundary");
    Vibrate();
    ShowNews(kOutOfRadiusNews, kOutOfRadiusNewsSeconds);
  }
  // Set on every answer, with or without a warning, so the colour can change back once the player
  // returns.
  if (borderSprite)
    borderSprite->color = warning.border;
}

bool ClientScript::SyncMarkers(const GameData& gameData, const AnswerClock& clock,
                               const std::vector<PlayerController*>& markerOf) {
  const std::vector<Player>& list = ListedPlayers(gameData);
  // Markers made for this answer, for a later player of the same id.
  std::unordered_map<std::string_view, PlayerController*> made;
  std::optional<double> revealPeriod;
  const Sprite* ghost = nullptr;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Player& p = list[i];
    PlayerController* m = markerOf[i];
    if (!m) {
      // If two entries share a new id, the first makes the marker and the second finds it here, so
      // no duplicate appears; the later entry's state then overwrites the earlier one's.
      const auto found = made.find(p.id ? std::string_view(*p.id) : "");
      if (found != made.end()) {
        m = found->second;
      } else {
        // CreatePlayer reports nothing back and may make no marker, so the growth of the list is
        // the only sign that it did.
        const std::size_t before = players.size();
        CreatePlayer(gameData, p);
        if (players.size() > before)
          m = made.try_emplace(players.back()->id, players.back()).first->second;
      }
    }
    if (!m)
      return false;
    CopyPlayerState(*m, p, engine().resources(), ghost);
    const Vec3 W = Map().WorldPosition(p.latitude, p.longitude);
    // Read for the first player and kept for the rest; an empty list never needs it. The
    // parameters are dereferenced unchecked, so they must be set by now; ReadTheClock has already
    // ended an answer without a head start.
    if (!revealPeriod && !(revealPeriod = RevealPeriod(*session().parameters)))
      return false;
    ApplyReveal(*m, p, W, clock, *revealPeriod);
    m->SetColor(MarkerColor(p));
  }
  return true;
}

void ClientScript::ApplyReveal(PlayerController& marker, const Player& player, Vec3 at,
                               const AnswerClock& clock, double revealPeriod) {
  // A player seen live is updated on each answer and returns before lastTime is touched, so only
  // reveals of the others move it on. Between reveals a hidden player's marker stays at its last
  // shown place.
  if (SeesLive(player, clock.me)) {
    marker.Move({at.x, at.y});
    marker.targetRotation = player.direction;
    return;
  }
  const Reveal reveal = NextReveal(clock.elapsed, clock.headStart, revealPeriod, lastTime);
  if (!reveal.now)
    return;
  marker.MoveInstant({at.x, at.y});
  marker.RotateInstant(player.direction);
  lastTime = reveal.lastTime;
}

void ClientScript::DetectTheEnd(const GameData& gameData) {
  if (EndsTheGame(gameData, gameOver))
    GameOver(gameData);
}

void ClientScript::CreatePlayer(const GameData& /*gameData*/, const Player& playerData) {
  if (PlayerController* marker = MakePlayerMarker(Map(), playerData, log()))
    players.push_back(marker);
}

void ClientScript::UpdateItems(const std::optional<std::vector<ItemResponse>>& itemsFromServer) {
  session().itemCount = HeldCount(itemsInGame, session().ID);
  // Nothing is done with items until BeginAnswer has counted a first player answer.
  if (numberUpdatePlayer == 0)
    return;
  log().Info("In Update items");
  // Assigned over the old list: its elements' strings keep their buffers from poll to poll.
  if (itemsFromServer)
    itemsInGame = *itemsFromServer;
  else
    itemsInGame.clear();
  const bool holds = SyncItemMarkers(items, itemIndex_, itemsInGame, session().ID,
                                     [this](const ItemResponse& item) { CreateItem(item); });
  if (!itemButton)
    return;
  // Must come before SetActive: the button's old state tells a newly held item from one held since
  // an earlier poll, so the device vibrates once and not on each poll.
  if (holds && !itemButton->activeInHierarchy())
    Vibrate();
  itemButton->SetActive(holds);
}

void ClientScript::CreateItem(const ItemResponse& item) {
  ItemController* marker = MakeItemMarker(Map(), item, log());
  // A failed marker is neither listed nor announced by vibration.
  if (!marker)
    return;
  items.push_back(marker);
  Vibrate();
}

void ClientScript::ActivateItemButtonClicked() {
  // Refers to an element of itemsInGame, which the next UpdateItems overwrites, so it is used up
  // within this call.
  const ItemResponse* chosen = FirstHeld(itemsInGame, session().ID);
  if (!chosen)
    return;
  // Without a fix the item is still activated, with the default texts in place of coordinates.
  const FixTexts at =
      GPS::Available(engine()) ? FormatFix(LastLocation(), LastPosition()) : FixTexts{};
  log().Info("Activating item: " + chosen->itemId.ToString() + " " + at.longitude + " " +
             at.latitude + " " + at.x + " " + at.y);
  StartTask(activateItem.Send(*this, {chosen->itemId, at.latitude, at.longitude, at.x, at.y}));
}

void ClientScript::TryCatch() {
  StartTask(SendTryCatch());
}

FrameTask ClientScript::SendTryCatch() {
  HttpRequest request;
  request.url = CatchUrl(urlSendTryCatch, session().ID, session().joinedGameId);
  request.timeoutSeconds = kTryCatchTimeoutSeconds;
  // The coroutine's frame owns the call across the waits; the condition below only borrows it, and
  // the response is read before the frame goes away.
  const std::unique_ptr<HttpCall> call = engine().http().Send(std::move(request));
  HttpCall* pending = call.get();
  auto finished = [pending] { return pending->Done(); };
  co_await WaitUntil(finished);
  ShowTryCatchAnswer(call->Response());
}

void ClientScript::ShowTryCatchAnswer(const HttpResponse& response) {
  log().Info(response.body);
  const std::optional<std::string> news = CatchNews(response.body);
  if (news && newsText)
    newsText->SetText(*news);
}

void ClientScript::GameOver(const GameData& gameData) {
  // Polling goes on after the end, and each later answer hands this flag to the countdown, edge
  // and end checks.
  gameOver = true;
  Show(CountdownTimer, false);
  Show(CountdownDescription, false);
  const GameOverTexts texts = GameOverTextsFor(gameData);
  ShowNews(texts.news, kGameOverNewsSeconds);
  Vibrate();
  log().Info("Getting Trace");
  // Asks for the game once more, this time with the paths that CreateTrace needs.
  StartTask(getPlayerData.Send(*this, {session().joinedGameId, 1}));
  Show(gameTimeBar, false);
  Show(ResultsButton, true);
  SetLabel(WinnerTeamTxt, texts.winner);
  SetLabel(WinConditionTxt, texts.condition);
  Show(GameOverPanel, true);
}

void ClientScript::CreateTrace(const std::optional<GameData>& gameData) {
  // Ordinary answers without a path stop here, which leaves the distance labels and drawn paths
  // alone.
  if (!gameData || !gameData->Players || !AnyPath(*gameData->Players))
    return;
  const DistanceTable table =
      DistanceTableOf(*gameData->Players, engine().device().DecimalSeparator());
  SetLabel(PlayerDistanceLeft, table.names);
  SetLabel(PlayerDistanceRight, table.distances);
  DrawPaths(Map(), *gameData->Players, playerColors, log());
}

void ClientScript::LoadMenu() {
  SceneLoader::Instance(engine()).LoadScene("MenuScene", "LoadingScreen");
}

void ClientScript::MenuButtonClicked() {
  // Clears a key left by an earlier GetFollowingGame, so that the menu doesn't act on it.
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
  // No answer keeps the player on this screen, free to tap again; an answer without a key still
  // leads to the menu.
  if (!newGame)
    return;
  const std::string key = newGame->gameKey.value_or("");
  log().Info("Client joining: " + key);
  session().autoJoinNewGame = key;
  LoadMenu();
}

}  // namespace pursuit
