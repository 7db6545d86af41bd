#include "menu/menu_script.h"

#include <chrono>
#include <cmath>
#include <random>
#include <utility>

#include "loading/scene_loader.h"
#include "location/gps.h"
#include "menu/decimal_range_validator.h"
#include "menu/menu_group.h"
#include "menu/players_joined_script.h"
#include "menu/session.h"
#include "platform/button.h"
#include "platform/engine.h"
#include "platform/input_field.h"
#include "platform/text.h"
#include "protocol/date_time.h"
#include "protocol/number_format.h"
#include "protocol/utf8_text.h"
#include "protocol/uuid.h"
#include "protocol/wire_codec.h"
#include "settings/preference_keys.h"
#include "util/interval_passed.h"

namespace pursuit {
namespace {

constexpr const char* kGameScene = "GameScene";
constexpr const char* kTutorialScene = "TutorialScene";
constexpr const char* kLoadingScreen = "LoadingScreen";

std::string NewClientId() {
  std::random_device random;
  Uuid id;
  for (std::size_t i = 0; i < id.bytes.size(); i += 4) {
    const unsigned word = random();
    for (std::size_t b = 0; b < 4; ++b)
      id.bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id.ToString();
}

// The first `units` UTF-16 code units of a UTF-8 text. A character that needs a surrogate pair
// and would be split goes whole: half a pair cannot be kept in UTF-8 text.
std::string FirstCodeUnits(const std::string& text, std::size_t units) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t needed = bytes == 4 ? 2 : 1;
    if (count + needed > units)
      break;
    count += needed;
    i += bytes;
  }
  return text.substr(0, i);
}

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

StringMap MenuScript::DefaultParams() {
  StringMap p;
  p.Set("paramRevealTime", "60");
  p.Set("paramMaxGameTime", "15");
  p.Set("paramGameRadius", "500");
  p.Set("paramMaxPlayers", "8");
  p.Set("paramGameMode", "Default");
  p.Set("paramHeadStart", "120");
  p.Set("paramCenterLat", "0");
  p.Set("paramCenterLong", "0");
  p.Set("paramCenterX", "0");
  p.Set("paramCenterY", "0");
  return p;
}

std::string MenuScript::GetClientId() {
  PreferenceStore& prefs = engine().preferences();
  if (prefs.HasKey(kClientIdKey)) {
    std::string stored = prefs.GetString(kClientIdKey);
    if (!stored.empty())
      return stored;
    // A number under the key reads as "": every request would carry an empty player id.
    log().Warning("the stored client id is not a text; creating a new one");
  } else {
    log().Info("clientid do not exist. Creating a new");
  }
  std::string id = NewClientId();
  prefs.SetString(kClientIdKey, id);
  return id;
}

std::string MenuScript::GetClientNick() {
  PreferenceStore& prefs = engine().preferences();
  if (prefs.HasKey(kClientNickKey))
    return prefs.GetString(kClientNickKey);
  log().Info("client nick do not exist. Creating a new");
  std::string nick = FirstCodeUnits(ToUtf8Text(engine().device().Name()), kNickLength);
  prefs.SetString(kClientNickKey, nick);
  return nick;
}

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

void MenuScript::Start() {
  engine().device().SetKeepScreenOn(true);
  centervecGeo = kFallbackCentre;
  FrameTask task = getLatestJoinedGame.Send(*this, {GetClientId()});
  StartTask(std::move(task));
}

void MenuScript::UpdateMap() {
  MapView* view = map;
  if (!view)
    return;
  const bool available = GPS::Available(engine());
  if (available && !wasGPSAvailable)
    mapNeedsUpdate = true;
  wasGPSAvailable = available;
  Vec3& scale = view->transform().localScale;
  if (mapNeedsUpdate) {
    if (available) {
      const LocationFix fix = GPS::Location(engine());
      centervecGeo = {fix.latitude, fix.longitude};
    } else {
      log().Warning("GPS not available");
    }
    view->SetCenterLatitudeLongitude(centervecGeo.latitude, centervecGeo.longitude);
    view->UpdateMap(centervecGeo.latitude, centervecGeo.longitude, kMapZoom);
    scale = {kMapScale, kMapScale, kMapScale};
    mapNeedsUpdate = false;
  }
  // A slow breathing of the background map, once per frame.
  if (zoomout && scale.x <= 0.003f)
    zoomout = false;
  else if (!zoomout && scale.x >= 0.01f)
    zoomout = true;
  const float factor = zoomout ? 0.9992f : 1.0002f;
  scale = {scale.x * factor, scale.y * factor, scale.z * factor};
}

void MenuScript::Update() {
  UpdateMap();
  const bool passed = IntervalPassed();
  if (passed && menuGroup && menuGroup->CurrentMenu() == menuLobbyJoin) {
    RefreshPlayersJoinedControl();
    RefreshJoinedGameStatus();
  }
  if (!passed)
    return;
  if (engine().device().Type() != DeviceType::Desktop && !GPS::Available(engine()) && menuGroup)
    menuGroup->SwitchMenu(menuNoGPS);
}

void MenuScript::ButtonBackClicked() {
  if (menuGroup)
    menuGroup->SwitchMenu(menuStart);
}

void MenuScript::MenuSettingsClicked() {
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
  const std::pair<InputField*, const char*> fields[] = {
      {ParamRevealTimeControl, "paramRevealTime"},
      {ParamMaxGameTimeControl, "paramMaxGameTime"},
      {ParamGameRadiusControl, "paramGameRadius"},
      {ParamHeadStartControl, "paramHeadStart"}};
  for (const auto& [field, key] : fields) {
    if (!field)
      continue;
    const std::string* value = defaultParams.Find(key);
    field->SetText(value ? *value : "");
    field->interactable = true;
  }
  if (NameFieldGameCreate)
    NameFieldGameCreate->SetTextWithoutNotify(GetClientNick());
  if (menuGroup)
    menuGroup->SwitchMenu(menuCreate);
}

void MenuScript::MenuCreateLobbyClicked() {
  const std::string clientId = GetClientId();
  const char separator = engine().device().DecimalSeparator();
  auto text = [](const InputField* f) { return f ? f->text() : std::string(); };
  // The field's validator takes either separator; so does the creation.
  const std::optional<float> seconds =
      DecimalRangeValidator::SentValue(text(ParamMaxGameTimeControl), kSecondsPerMinute);
  if (!seconds)
    return;
  const std::string maxGameTime = FormatGeneral(*seconds, 7, separator);

  session().gameParameters = defaultParams;
  const std::pair<const char*, std::string> typed[] = {
      {"paramRevealTime", text(ParamRevealTimeControl)},
      {"paramMaxGameTime", maxGameTime},
      {"paramGameRadius", text(ParamGameRadiusControl)},
      {"paramHeadStart", text(ParamHeadStartControl)}};
  for (const auto& [key, value] : typed) {
    if (!value.empty())
      session().gameParameters.Set(key, value);
  }
  session().gameParameters.Set("paramCenterLat", FormatGeneral(centervecGeo.latitude, 15));
  session().gameParameters.Set("paramCenterLong", FormatGeneral(centervecGeo.longitude, 15));
  if (GPS::Available(engine())) {
    const LocationFix fix = GPS::Location(engine());
    centervecGeo = {fix.latitude, fix.longitude};
  }
  const Vec2 xy = GPS::ToXY(static_cast<float>(centervecGeo.latitude),
                            static_cast<float>(centervecGeo.longitude));
  session().gameParameters.Set("paramCenterX", FormatPosition(xy.x));
  session().gameParameters.Set("paramCenterY", FormatPosition(xy.y));
  session().gameParameters.Set("paramCreatedBy", Base64Encode(GetClientNick()));

  NewLobby();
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

void MenuScript::SetPlayersInGame(const std::optional<PlayersInGameResponse>& p) {
  if (!p)
    return;
  session().players = p->playerIds.value_or(std::vector<PlayerAndColorIndex>{});
}

void MenuScript::RefreshJoinedGameStatus() {
  if (!session().joinedGameId.empty()) {
    FrameTask task = PollGameStatus();
    StartTask(std::move(task));
  }
  if (gameStatus == "1" || gameStatus == "2") {
    if (menuGroup)
      menuGroup->SwitchMenu(nullptr);
    log().Info("Opening game: " + session().joinedGameId);
    OpenGame();
  }
}

FrameTask MenuScript::PollGameStatus() {
  const int lobby = lobbyVisit;
  ++statusPolls;
  // Named: g++ 12 cannot take a braced list inside a co_await operand.
  FrameTask poll = getGameStatus.Send(*this, {session().joinedGameId});
  co_await std::move(poll);
  --statusPolls;
  if (lobby != lobbyVisit)
    --staleStatusPolls;
}

void MenuScript::SetGameStatus(const std::optional<std::string>& status) {
  // Answers arrive in any order: while a poll for a lobby left behind may still answer, no
  // answer can be told apart from its "1", so none is taken; the next period asks again.
  if (status && staleStatusPolls == 0)
    gameStatus = *status;
}

void MenuScript::NewLobby() {
  // The warning was about the lobby left behind; its "Start anyway" would start this one.
  if (warningPlayers)
    warningPlayers->SetActive(false);
  gameStatus = "0";
  ++lobbyVisit;
  staleStatusPolls = statusPolls;
}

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
  FrameTask task = sendUpdateGameStatus.Send(*this, {session().joinedGameId, "1", GetClientId()});
  StartTask(std::move(task));
  if (menuGroup)
    menuGroup->SwitchMenu(nullptr);
  log().Info("Opening game: " + session().joinedGameId);
  OpenGame();
}

void MenuScript::ButtonBackClickedFromLobby() {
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

void MenuScript::OpenGame() {
  if (openGameLock)
    return;
  openGameLock = true;
  session().ID = GetClientId();
  SceneLoader::Instance(engine()).LoadScene(kGameScene, kLoadingScreen);
}

std::string MenuScript::GamestatusToTxt(std::int32_t i) {
  switch (i) {
    case 0:
      return "In Lobby";
    case 1:
      return "Playing";
    case 2:
      return "Finished";
    default:
      return "Unknown Status";
  }
}

void MenuScript::MenuJoinGameClicked() {
  for (Button* b : {GameButton01, GameButton02, GameButton03})
    SetLabel(b, "Loading...");
  if (GPS::Available(engine())) {
    const LocationFix fix = GPS::Location(engine());
    centervecGeo = {fix.latitude, fix.longitude};
  }
  if (NameFieldJoinNearby)
    NameFieldJoinNearby->SetTextWithoutNotify(GetClientNick());
  if (menuGroup)
    menuGroup->SwitchMenu(menuJoin);
  const Vec2 xy = GPS::ToXY(static_cast<float>(centervecGeo.latitude),
                            static_cast<float>(centervecGeo.longitude));
  const auto x = static_cast<std::int64_t>(std::ceil(xy.x));
  const auto y = static_cast<std::int64_t>(std::ceil(xy.y));
  FrameTask task = getNearbyGames.Send(*this, {x, y});
  StartTask(std::move(task));
}

std::string MenuScript::NearbyGameLabel(const GameDto& game) const {
  std::string label;
  const std::string owner = game.createdByName.value_or("");
  if (!owner.empty())
    label += Base64Decode(owner) + "'s Game\n";
  // A creation time of another form has no age to show; a question mark stands in for it.
  std::string minutes = "?";
  if (const auto created = ParseGameClock(game.created.value_or(""))) {
    const auto age = engine().time().utcNow - *created;
    minutes = std::to_string(std::chrono::duration_cast<std::chrono::minutes>(age).count());
  }
  label += "Created " + minutes + " minutes ago\n";
  label += "Distance to center " +
           FormatGeneral(game.dist, 15, engine().device().DecimalSeparator()) + " m\n";
  label += GamestatusToTxt(game.gameStatus);
  return label;
}

void MenuScript::SetNearbyGames(const std::optional<NearbyGamesResponse>& res) {
  ng = res.value_or(NearbyGamesResponse{});
  Button* buttons[] = {GameButton01, GameButton02, GameButton03};
  for (Button* b : buttons)
    SetLabel(b, "Empty");
  if (!ng.games)
    return;
  for (std::size_t i = 0; i < ng.games->size() && i < 3; ++i)
    SetLabel(buttons[i], NearbyGameLabel((*ng.games)[i]));
}

void MenuScript::JoinListedGame(std::size_t position) {
  if (!ng.games || position >= ng.games->size())
    return;
  SendJoin((*ng.games)[position].gameKey.value_or(""), "0");
}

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
  session().joinedGameId = "";
  SendJoin(code, "0");
}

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
  session().isClientGameCreator = GetClientId() == resp->createdBy.value_or("");
  Show(ClickToSelectOutLawTxt, session().isClientGameCreator);
  Show(StartButton, session().isClientGameCreator);
}

void MenuScript::SetLatestJoinedGameKey(const std::optional<GameJoinResponse>& game) {
  const std::string key = game ? game->gameKey.value_or("") : "";
  if (key.empty())
    return;
  if (InputField* field = JoinCodeField())
    field->SetText(key);
}

FrameTask MenuScript::HideAfter(GameObject& control, std::int32_t seconds) {
  co_await WaitSeconds(seconds);
  control.SetActive(false);
}

void MenuScript::DeactivateDelayed(GameObject& control, std::int32_t seconds) {
  FrameTask task = HideAfter(control, seconds);
  StartTask(std::move(task));
}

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
  if (StatBountyHuntValueTxt)
    StatBountyHuntValueTxt->text =
        std::to_string(r->wonBounterHunter) + "/" + std::to_string(r->playedBountyHunter);
  if (StatOutlawValueTxt)
    StatOutlawValueTxt->text = std::to_string(r->wonOutlaw) + "/" + std::to_string(r->playedOutlaw);
  if (StatRunKMValueTxt) {
    // Whole metres first, ties to even (the default rounding mode), then kilometres. The
    // hundredths are rounded on the decimal value, in whole numbers: 1005 m is 1.005 km exactly
    // and shows 1.01, where 1005.0 / 1000 in binary lies just below the half.
    const double metres = std::nearbyint(static_cast<double>(r->metersTraveled));
    const double hundredths = std::copysign(std::floor((std::fabs(metres) + 5) / 10), metres);
    StatRunKMValueTxt->text =
        FormatFixed(hundredths / 100, 2, engine().device().DecimalSeparator()) + " km";
  }
}

}  // namespace pursuit
