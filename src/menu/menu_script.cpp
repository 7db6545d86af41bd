/*
 * Drives the menu scene: clicks fill fields, send requests and switch screens, and response
 * handlers write the answers into labels and the session. A creation resets the lobby and sends
 * its parameters; the answer makes the creator join the new game, and the join's answer sets up
 * the lobby screen as it does for other players. While that screen is current, its players and
 * status are polled once per interval. The start button and a polled status both lead to the game
 * scene through one lock. The lobby reset must accompany a change of lobby, or late status answers
 * could affect the next one.
 */
#include "menu/menu_script.h"

#include <utility>

#include "loading/scene_loader.h"
#include "location/gps.h"
#include "menu/decimal_range_validator.h"
#include "menu/game_joining.h"
#include "menu/menu_group.h"
#include "menu/player_stats.h"
#include "menu/session.h"
#include "platform/button.h"
#include "platform/engine.h"
#include "platform/input_field.h"
#include "platform/text.h"
#include "protocol/number_format.h"
#include "protocol/wire_codec.h"
#include "settings/preference_keys.h"
#include "util/interval_passed.h"

namespace pursuit {
namespace {

constexpr const char* kGameScene = "GameScene";
constexpr const char* kTutorialScene = "TutorialScene";
constexpr const char* kLoadingScreen = "LoadingScreen";

void SetLabel(Button* button, const std::string& text) {
  if (!button)
    return;
  if (Text* label = button->gameObject().GetComponentInChildren<Text>(true))
    label->text = text;
}

void Show(Component* element, bool shown) {
  if (element)
    element->gameObject().SetActive(shown);
}

}  // namespace

std::string MenuScript::GetClientId() {
  return StoredClientId(engine().preferences(), log());
}

std::string MenuScript::GetClientNick() {
  return StoredClientNick(engine().preferences(), log(), engine().device().Name());
}

// Stores the text as typed; GetClientNick later reads the stored nick back for the fields and the
// join.
void MenuScript::StoreNick(const InputField* field) {
  if (field)
    engine().preferences().SetString(kClientNickKey, field->text());
}

void MenuScript::OnNickChanged() {
  StoreNick(NameField);
}
void MenuScript::OnNickChangedJoinNearby() {
  StoreNick(NameFieldJoinNearby);
}
void MenuScript::OnNickChangedJoinCode() {
  StoreNick(NameFieldJoinCode);
}
void MenuScript::OnNickChangedGameCreate() {
  StoreNick(NameFieldGameCreate);
}

bool MenuScript::IntervalPassed() const {
  return pursuit::IntervalPassed(interval, engine().time());
}

// Asks for the latest joined game at once, so that its key can be offered in the code field by
// SetLatestJoinedGameKey.
void MenuScript::Start() {
  engine().device().SetKeepScreenOn(true);
  centervecGeo = kFallbackCentre;
  FrameTask task = getLatestJoinedGame.Send(*this, {GetClientId()});
  StartTask(std::move(task));
}

// Recentres when asked to, then applies one step of breathing. Recentring has to come first
// because it puts the scale back to 0.01; a shrinking step then leaves 0.009992.
void MenuScript::UpdateMap() {
  MapView* view = map;
  if (!view)
    return;
  const bool available = GPS::Available(engine());
  // Only the change from no fix to a fix asks for a new centre. Later movement does not, so the
  // map stays put while the player walks.
  if (available && !wasGPSAvailable)
    mapNeedsUpdate = true;
  wasGPSAvailable = available;
  if (mapNeedsUpdate) {
    if (available) {
      // Without a fix centervecGeo keeps its last value, which is the fallback place until the
      // first fix is read.
      const LocationFix fix = GPS::Location(engine());
      centervecGeo = {fix.latitude, fix.longitude};
    } else {
      log().Warning("GPS not available");
    }
    CentreBackdrop(*view, centervecGeo);
    // Cleared in both cases, so a lack of GPS is logged once per recentring and not on every
    // frame.
    mapNeedsUpdate = false;
  }
  Vec3& scale = view->transform().localScale;
  const float factor = BreathingFactor(scale.x, zoomout);
  // The x scale alone picks the factor, and the three axes share it, which keeps the map's
  // proportions.
  scale = {scale.x * factor, scale.y * factor, scale.z * factor};
}

void MenuScript::Update() {
  UpdateMap();
  const bool passed = IntervalPassed();
  // Polling is tied to the lobby being the current screen, so leaving it for another one stops the
  // requests without a separate switch.
  if (passed && menuGroup && menuGroup->CurrentMenu() == menuLobbyJoin) {
    RefreshPlayersJoinedControl();
    RefreshJoinedGameStatus();
  }
  if (!passed)
    return;
  // A desktop is exempt, so the menu can be used there without a position. Elsewhere the screen is
  // replaced at the next interval without GPS, which also ends lobby polling.
  if (engine().device().Type() != DeviceType::Desktop && !GPS::Available(engine()) && menuGroup)
    menuGroup->SwitchMenu(menuNoGPS);
}

void MenuScript::ButtonBackClicked() {
  if (menuGroup)
    menuGroup->SwitchMenu(menuStart);
}

void MenuScript::MenuSettingsClicked() {
  // Filled without a notification, so showing the stored nick does not count as the player typing
  // one.
  if (NameField)
    NameField->SetTextWithoutNotify(GetClientNick());
  if (menuGroup)
    menuGroup->SwitchMenu(menuSettings);
}

void MenuScript::OpenTutorialBtn() {
  SceneLoader::Instance(engine()).LoadScene(kTutorialScene, kLoadingScreen);
}

void MenuScript::MenuCreateGameClicked() {
  // The fields always start from the defaults, in their own units (minutes for the game
  // length), also when the screen is opened again after a creation: the sent values live in
  // gameParameters, a map of its own.
  InputField* const fields[] = {ParamRevealTimeControl, ParamMaxGameTimeControl,
                                ParamGameRadiusControl, ParamHeadStartControl};
  // The fields above are paired with the keys by index, so their order has to match
  // kTypedParameterKeys; a swap would put one parameter's default into another's field.
  for (std::size_t i = 0; i < kTypedParameterKeys.size(); ++i) {
    InputField* field = fields[i];
    if (!field)
      continue;
    const std::string* value = defaultParams.Find(kTypedParameterKeys[i]);
    field->SetText(value ? *value : "");
    field->interactable = true;
  }
  if (NameFieldGameCreate)
    NameFieldGameCreate->SetTextWithoutNotify(GetClientNick());
  if (menuGroup)
    menuGroup->SwitchMenu(menuCreate);
}

// Starts a creation in a fixed order: read the fields, store the parameters in the session, reset
// the lobby, send, then show the lobby screen. The lobby appears before the answer does, with a
// placeholder instead of a code.
void MenuScript::MenuCreateLobbyClicked() {
  const std::string clientId = GetClientId();
  const char separator = engine().device().DecimalSeparator();
  // A missing field reads as empty, which makes CreationParameters fall back to the default for
  // the reveal time, the radius and the head start.
  auto text = [](const InputField* f) { return f ? f->text() : std::string(); };
  // The field's validator takes either separator; so does the creation.
  const std::optional<float> seconds =
      DecimalRangeValidator::SentValue(text(ParamMaxGameTimeControl), kSecondsPerMinute);
  // An unreadable length ends the creation before the session, the lobby or the screen has
  // changed.
  if (!seconds)
    return;
  // The length is formatted back to text in seconds with the device's decimal mark, so a typed 15
  // is passed on as 900 and 12.5 as 750.
  const TypedParameters typed{text(ParamRevealTimeControl), FormatGeneral(*seconds, 7, separator),
                              text(ParamGameRadiusControl), text(ParamHeadStartControl)};
  // The centre's latitude and longitude are the menu's until now; its plane position is taken
  // from the latest fix.
  const GeoPoint centre = centervecGeo;
  if (GPS::Available(engine())) {
    const LocationFix fix = GPS::Location(engine());
    centervecGeo = {fix.latitude, fix.longitude};
  }
  const Vec2 xy = GPS::ToXY(static_cast<float>(centervecGeo.latitude),
                            static_cast<float>(centervecGeo.longitude));
  // The map goes into the session and defaultParams stays as it was, so the next opening of the
  // create screen shows minutes again and not the seconds sent here.
  session().gameParameters = CreationParameters(defaultParams, typed, centre, xy, GetClientNick());

  NewLobby();
  // While the id is empty no player or status request is sent and the start button is refused, so
  // the new lobby cannot act on the previous game.
  session().joinedGameId = "";
  if (JoinCodeControl)
    JoinCodeControl->text = "Code: loading...";
  // Only the creation's answer, through the join, shows them; until then there is no game to
  // start.
  Show(ClickToSelectOutLawTxt, false);
  Show(StartButton, false);
  FrameTask task = createNewGame.Send(*this, EncodeBody(session().gameParameters), {clientId});
  StartTask(std::move(task));
  if (menuGroup)
    menuGroup->SwitchMenu(menuLobbyJoin);
}

// Second step of a creation: the creator joins the game just made, through the same request as
// other players but with type "1" where they send "0". The id is stored before the join, so an
// answer with the same id does not reset the lobby a second time in SetGameJoin.
void MenuScript::CreateGameClient(const std::optional<GameCreatedResponse>& resp) {
  if (!resp)
    return;
  session().joinedGameId = resp->gameId.value_or("");
  createdLobbyKey = resp->gameKey.value_or("");
  if (JoinCodeControl)
    JoinCodeControl->text = "Code: " + createdLobbyKey;
  SendJoin(createdLobbyKey, "1");
}

void MenuScript::RefreshPlayersJoinedControl() {
  if (session().joinedGameId.empty())
    return;
  FrameTask task = getPlayersInGame.Send(*this, {session().joinedGameId});
  StartTask(std::move(task));
}

// No answer keeps the last known players, while an answer without a list empties them.
// ButtonStartGameClicked counts this list.
void MenuScript::SetPlayersInGame(const std::optional<PlayersInGameResponse>& p) {
  if (!p)
    return;
  session().players = p->playerIds.value_or(std::vector<PlayerAndColorIndex>{});
}

// Asks for the status and then acts on whichever one has been taken so far. An answer that arrives
// after this call takes effect at the next interval.
void MenuScript::RefreshJoinedGameStatus() {
  if (!session().joinedGameId.empty()) {
    FrameTask task = PollGameStatus();
    StartTask(std::move(task));
  }
  if (StatusOpensTheGame(gameStatus)) {
    // Hiding the screens with an empty menu leaves the lobby as the current one, so this method
    // can run again before the scene changes; openGameLock stops a second load.
    if (menuGroup)
      menuGroup->SwitchMenu(nullptr);
    log().Info("Opening game: " + session().joinedGameId);
    OpenGame();
  }
}

// The visit is noted before sending and handed back after the wait. Ending the poll earlier would
// lift the stale mark while the old answer could still arrive.
FrameTask MenuScript::PollGameStatus() {
  const int lobby = statusPolls_.Begin();
  // Named: g++ 12 cannot take a braced list inside a co_await operand.
  FrameTask poll = getGameStatus.Send(*this, {session().joinedGameId});
  co_await std::move(poll);
  statusPolls_.End(lobby);
}

// A refused answer changes nothing; the status stays at its last value until a later poll is
// taken.
void MenuScript::SetGameStatus(const std::optional<std::string>& status) {
  if (status && statusPolls_.TakesAnswers())
    gameStatus = *status;
}

void MenuScript::NewLobby() {
  // The warning was about the lobby left behind; its "Start anyway" would start this one.
  if (warningPlayers)
    warningPlayers->SetActive(false);
  // Back to "In Lobby", since a "1" or "2" left from the previous game would open the game scene
  // at the next interval.
  gameStatus = "0";
  statusPolls_.NewVisit();
}

// With checkCount set, fewer than two players bring up the warning and nothing is sent; with it
// clear, the count is skipped and one player is enough.
void MenuScript::ButtonStartGameClicked(bool checkCount) {
  // Before the creation has answered there is no game to start.
  if (session().joinedGameId.empty()) {
    log().Warning("No game to start yet");
    return;
  }
  if (checkCount && session().players.size() <= 1) {
    if (warningPlayers)
      warningPlayers->SetActive(true);
    return;
  }
  if (warningPlayers)
    warningPlayers->SetActive(false);
  // Status "1" is "Playing". The scene is opened without waiting for the answer, whereas the other
  // players get there through their status polls.
  FrameTask task = sendUpdateGameStatus.Send(*this, {session().joinedGameId, "1", GetClientId()});
  StartTask(std::move(task));
  if (menuGroup)
    menuGroup->SwitchMenu(nullptr);
  log().Info("Opening game: " + session().joinedGameId);
  OpenGame();
}

void MenuScript::ButtonBackClickedFromLobby() {
  // Leaving needs the id, which NewLobby does not clear. The reset follows at once, so status
  // answers from polls still in flight are not taken for a lobby joined next.
  FrameTask task = leaveGame.Send(*this, {session().joinedGameId, GetClientId()});
  StartTask(std::move(task));
  NewLobby();
  if (menuGroup)
    menuGroup->SwitchMenu(menuStart);
}

void MenuScript::ButtonCancelCreateLobbyClicked() {
  if (menuGroup)
    menuGroup->SwitchMenu(menuStart);
}

// Reached from both the start button and the status poll, possibly for the same game; the first
// call sets the lock and later ones return.
void MenuScript::OpenGame() {
  if (openGameLock)
    return;
  openGameLock = true;
  // Stored before the load, so the game scene finds the player's id in the session.
  session().ID = GetClientId();
  SceneLoader::Instance(engine()).LoadScene(kGameScene, kLoadingScreen);
}

void MenuScript::MenuJoinGameClicked() {
  for (Button* b : {GameButton01, GameButton02, GameButton03})
    SetLabel(b, "Loading...");
  // The query is centred on a fresh fix when there is one, and otherwise on the last centre the
  // menu knew.
  if (GPS::Available(engine())) {
    const LocationFix fix = GPS::Location(engine());
    centervecGeo = {fix.latitude, fix.longitude};
  }
  if (NameFieldJoinNearby)
    NameFieldJoinNearby->SetTextWithoutNotify(GetClientNick());
  if (menuGroup)
    menuGroup->SwitchMenu(menuJoin);
  const NearbyQuery at = NearbyQueryAt(centervecGeo);
  FrameTask task = getNearbyGames.Send(*this, {at.x, at.y});
  StartTask(std::move(task));
}

std::string MenuScript::NearbyGameLabel(const GameDto& game) const {
  return pursuit::NearbyGameLabel(game, engine().time().utcNow,
                                  engine().device().DecimalSeparator());
}

// No answer counts as an empty list, which also keeps the three buttons from joining games of an
// earlier query.
void MenuScript::SetNearbyGames(const std::optional<NearbyGamesResponse>& res) {
  ng = res.value_or(NearbyGamesResponse{});
  Button* buttons[] = {GameButton01, GameButton02, GameButton03};
  for (Button* b : buttons)
    SetLabel(b, "Empty");
  if (!ng.games)
    return;
  // The limit of three must not exceed the length of the buttons array; further games stay in ng
  // without a button.
  for (std::size_t i = 0; i < ng.games->size() && i < kListedNearbyGames; ++i)
    SetLabel(buttons[i], NearbyGameLabel((*ng.games)[i]));
}

void MenuScript::JoinListedGame(std::size_t position) {
  // Covers a click on a button labelled "Empty" or "Loading...": a position beyond the list sends
  // nothing.
  if (!ng.games || position >= ng.games->size())
    return;
  SendJoin((*ng.games)[position].gameKey.value_or(""), "0");
}

// The nick travels in Base64, the form NearbyGameLabel decodes for a creator's name.
void MenuScript::SendJoin(const std::string& code, const char* type) {
  const JoinGameSend body{GetClientId(), type, Base64Encode(GetClientNick())};
  FrameTask task = joinGame.Send(*this, EncodeBody(body), {code});
  StartTask(std::move(task));
}

InputField* MenuScript::JoinCodeField() const {
  return JoinCodeInputControl ? JoinCodeInputControl->GetComponentInChildren<InputField>(true)
                              : nullptr;
}

void MenuScript::MenuJoinWithCodeClicked() {
  if (NameFieldJoinCode)
    NameFieldJoinCode->SetTextWithoutNotify(GetClientNick());
  if (menuGroup)
    menuGroup->SwitchMenu(menujoinWithCode);
}

void MenuScript::MenuJoinGameWithCodeClicked() {
  const InputField* field = JoinCodeField();
  const std::string code = field ? field->text() : "";
  // Clearing the id makes any game found differ from it, so SetGameJoin resets the lobby even when
  // the player rejoins the same game.
  session().joinedGameId = "";
  SendJoin(code, "0");
}

// Common end of every join, by code, from the list or after a creation. No answer changes nothing;
// an answer without a game id means the game was not found and shows a message for three seconds.
void MenuScript::SetGameJoin(const std::optional<GameJoinResponse>& resp) {
  if (!resp)
    return;
  const std::string gameId = resp->gameId.value_or("");
  if (gameId.empty()) {
    if (GameFindTextControl) {
      GameFindTextControl->text = "Could not find the game";
      GameFindTextControl->gameObject().SetActive(true);
      DeactivateDelayed(GameFindTextControl->gameObject(), 3);
    }
    return;
  }
  // Compared before the id is overwritten. After a creation the ids already match and the lobby
  // was reset when it was sent, so the polls begun since then remain valid.
  if (gameId != session().joinedGameId)
    NewLobby();
  session().joinedGameId = gameId;
  if (GameFindTextControl)
    GameFindTextControl->text = "";
  log().Info("session().joinedGameId: " + session().joinedGameId);
  if (JoinCodeControl)
    JoinCodeControl->text = "Code: " + resp->gameKey.value_or("");
  if (menuGroup)
    menuGroup->SwitchMenu(menuLobbyJoin);
  // Decides who may start: the start button and the outlaw hint appear for the creator and are
  // hidden again for anyone else.
  session().isClientGameCreator = GetClientId() == resp->createdBy.value_or("");
  Show(ClickToSelectOutLawTxt, session().isClientGameCreator);
  Show(StartButton, session().isClientGameCreator);
}

// Prefills the code field without joining; an answer without a key leaves what is there.
void MenuScript::SetLatestJoinedGameKey(const std::optional<GameJoinResponse>& game) {
  const std::string key = game ? game->gameKey.value_or("") : "";
  if (key.empty())
    return;
  if (InputField* field = JoinCodeField())
    field->SetText(key);
}

// The element is held by reference across the wait, so it has to exist until the delay is over.
FrameTask MenuScript::HideAfter(GameObject& control, std::int32_t seconds) {
  co_await WaitSeconds(seconds);
  control.SetActive(false);
}

void MenuScript::DeactivateDelayed(GameObject& control, std::int32_t seconds) {
  FrameTask task = HideAfter(control, seconds);
  StartTask(std::move(task));
}

// The placeholders are written before the request, so that figures from an earlier visit do not
// pass for current ones.
void MenuScript::MenuStatsClicked() {
  for (Text* t : {StatBountyHuntValueTxt, StatOutlawValueTxt, StatRunKMValueTxt}) {
    if (t)
      t->text = "loading";
  }
  FrameTask task = getStats.Send(*this, {GetClientId()});
  StartTask(std::move(task));
  if (menuGroup)
    menuGroup->SwitchMenu(menuStats);
}

void MenuScript::SetGameStats(const std::optional<StatsResponse>& r) {
  if (!r)
    return;
  const StatTexts texts = StatTextsOf(*r, engine().device().DecimalSeparator());
  if (StatBountyHuntValueTxt)
    StatBountyHuntValueTxt->text = texts.bountyHunter;
  if (StatOutlawValueTxt)
    StatOutlawValueTxt->text = texts.outlaw;
  if (StatRunKMValueTxt)
    StatRunKMValueTxt->text = texts.distance;
}

}  // namespace pursuit
