/*
 * Builds every object of the menu in code, with its components and the callbacks that join them.
 * MenuScript is the hub: it is created before the screens, each screen's builder stores pointers
 * to its controls in it, button presses call its methods, and the replies to its requests come
 * back to it through their events. Callbacks hold references to components, not copies, so those
 * components must stay at the same address for as long as a button or a request can still fire.
 * The helpers at the top put most controls on a common grid of rows, and the lobby then moves its
 * own off that grid.
 */
#include "scenes/menu_scene.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "menu/decimal_range_validator.h"
#include "menu/device_id_label.h"
#include "menu/join_link_script.h"
#include "menu/menu_group.h"
#include "menu/menu_script.h"
#include "menu/players_joined_script.h"
#include "menu/range_validator.h"
#include "menu/regex_validator.h"
#include "menu/return_to_game.h"
#include "menu/text_validator_component.h"
#include "menu/user_id_label.h"
#include "platform/engine.h"
#include "platform/map_view.h"
#include "platform/vertical_layout.h"
#include "protocol/client_config.h"
#include "protocol/game_parameter_ranges.h"
#include "scenes/ui_factory.h"
#include "settings/player_pref_toggle_initializer.h"
#include "settings/preference_keys.h"
#include "settings/settings_script.h"

namespace pursuit {
namespace {

// One name serves both for registering the template and for making the copy in the lobby, so the
// two cannot drift apart.
constexpr const char* kPlayerButton = "PlayerButton";
constexpr Vec2 kWide{900, 120};
constexpr Vec2 kField{900, 100};

// Rows of a screen, top to bottom.
Vec2 Row(int i) {
  // The result is an anchor, a fraction of the parent's height. In the menu group's 1680 units one
  // step is 0.085 × 1680, about 143, which leaves some 23 units between two buttons 120 high. Row
  // 10 lies at 0.03 and is the last usable one: row 11 would be at -0.055, below the parent's
  // edge.
  return {0.5f, 0.88f - 0.085f * static_cast<float>(i)};
}

// The screen is returned inactive, so nothing built here shows until something activates it. The
// heading takes row 0; callers place their controls from row 1 on.
GameObject& MakeScreen(GameObject& group, const std::string& name, const std::string& title) {
  GameObject& screen = group.AddChild(name);
  screen.tag = MenuGroup::kMenuTag;
  screen.AddComponent<RectTransform>().Stretch();
  screen.AddComponent<Image>().color = {0.93f, 0.91f, 0.85f, 0.92f};
  MakeText(screen, "Heading", title, 64, Row(0), kWide);
  screen.SetActive(false);
  return screen;
}

// Returns the button so that a caller can keep a pointer to it or place it again, as the lobby
// does with both of its row buttons.
Button& Action(GameObject& parent, const std::string& name, const std::string& label, int row,
               std::function<void()> action) {
  Button& b = MakeButton(parent, name, label, Row(row), kWide);
  b.onClick.Add(std::move(action));
  return b;
}

// A small caption just above a field.
void Caption(GameObject& screen, const std::string& field, const std::string& text, int row) {
  // Captions let taps through, so they cannot take one meant for a control near them.
  Text& caption = MakeText(screen, field + "Caption", text, 32, Row(row), {900, 40});
  caption.raycastTarget = false;
  // Placed a second time to add the offset. A field 100 high reaches 50 above its row's centre, so
  // a caption 40 high, centred at 72, covers 52 to 92. The field one row up ends at about 143 - 50
  // = 93, so the caption just fits between the two; a taller field or caption would overlap.
  Place(caption.gameObject(), Row(row), {900, 40}, {0, 72});
}

// A number field whose typing the validators check; a rejected text is undone.
InputField& NumberField(GameObject& screen, const std::string& name, const std::string& caption,
                        int row, const TextValidatorList& validators) {
  // The validators go into the list that the component already holds. The keyboard setting only
  // helps with typing; what may stay in the field is decided by that list.
  Caption(screen, name, caption, row);
  InputField& field = MakeInputField(screen, name, "", Row(row), kField);
  // Digits and a decimal separator, either a point or a comma.
  field.keyboard = InputField::Keyboard::Decimal;
  *field.gameObject().AddComponent<TextValidatorComponent>().textValidators = validators;
  return field;
}

// A whole-number parameter's field takes the backend's range for it.
TextValidatorList WholeNumbers(std::string_view key) {
  // The casts cut off any fraction, so this suits only parameters whose bounds are whole and fit
  // in 32 bits. The game length, typed in minutes, gets its own validators instead.
  const ParameterRange& range = GameParameterRange(key);
  return {std::make_shared<RangeValidator>(static_cast<std::int32_t>(range.min),
                                           static_cast<std::int32_t>(range.max))};
}

// The callback runs when an edit ends, not at each key. The text that comes with the event is
// dropped, so the handler must read the nickname itself; callers therefore store the returned
// field in the menu.
InputField& NickField(GameObject& screen, const std::string& name, int row,
                      std::function<void()> stored) {
  Caption(screen, name, "Nickname", row);
  InputField& field = MakeInputField(screen, name, "", Row(row), kField);
  field.onEndEdit.Add([stored = std::move(stored)](const std::string&) { stored(); });
  return field;
}

// For text that is only read: taps pass through it.
Text& Label(GameObject& parent, const std::string& name, const std::string& text, int row) {
  Text& t = MakeText(parent, name, text, 44, Row(row), kWide);
  t.raycastTarget = false;
  return t;
}

// T is deduced from the event and the handler together, so a handler for another reply type does
// not compile. The optional is passed on as it came, so a handler must cope with an empty one.
template <class T>
void Wire(Event<const std::optional<T>&>& event, MenuScript& menu,
          void (MenuScript::*handler)(const std::optional<T>&)) {
  event.Add([&menu, handler](const std::optional<T>& r) { (menu.*handler)(r); });
}

// One player of the lobby: background, role icon, name, role, in that child order. Eight of
// them, with their gaps, fit between the join link and the lobby's buttons.
void BuildPlayerButton(GameObject& button) {
  // Eight rows take 8 × 94 + 7 × 10 = 822 units. Stacked from the list's top at 0.61 × 1680 = 1025
  // they end near 203, just above the lobby buttons, whose top edge is at 134 + 60 = 194. A height
  // of 96 would already make the last row overlap them.
  Place(button, {0.5f, 1}, {900, 94});
  button.AddComponent<Button>();
  AddPressAnimation(button);
  // The background is the child that takes taps for the whole row; the icon and both texts on top
  // of it let them through.
  Image& background = MakePanel(button, "Background", {1, 1, 1, 1});
  background.raycastTarget = true;
  GameObject& icon = button.AddChild("RoleIcon");
  Place(icon, {0.1f, 0.5f}, {76, 76});
  icon.AddComponent<Image>().raycastTarget = false;
  MakeText(button, "Name", "", 44, {0.45f, 0.5f}, {500, 86}).raycastTarget = false;
  MakeText(button, "Role", "", 32, {0.85f, 0.5f}, {240, 86}).raycastTarget = false;
}

// The row numbers passed to Label and Action in here do not last: each of those controls is placed
// again at once, which sets its real position and size.
void BuildLobby(GameObject& lobby, MenuScript& menu, const ClientConfig& config, Scene& scene) {
  // The code and the hint on the left, the QR code on the right and the link under them, so
  // that a full game of eight players fits below without covering any of them.
  constexpr Vec2 kBesideQr{600, 110};
  menu.JoinCodeControl = &Label(lobby, "JoinCodeControl", "Code: loading...", 1);
  Place(menu.JoinCodeControl->gameObject(), {0.36f, 0.79f}, kBesideQr);
  menu.ClickToSelectOutLawTxt =
      &Label(lobby, "ClickToSelectOutLawTxt", "Tap a player to make them the Outlaw", 2);
  menu.ClickToSelectOutLawTxt->fontSize = 40;
  Place(menu.ClickToSelectOutLawTxt->gameObject(), {0.36f, 0.71f}, kBesideQr);
  auto& joinLink = lobby.AddComponent<JoinLinkScript>();
  // The link script works on the same label that MenuScript holds as JoinCodeControl, so a change
  // to that label affects both.
  joinLink.host = config.catchHost;
  joinLink.codeLabel = menu.JoinCodeControl;
  GameObject& qrPanel = lobby.AddChild("JoinQrPanel");
  // The white panel is 250 wide and the grid inside it 226, which leaves a light border of 12 on
  // each side. Scanners need such a border, and dark cells on a light ground, to find the code.
  Place(qrPanel, {0.79f, 0.75f}, {250, 250});
  qrPanel.AddComponent<Image>().color = {1, 1, 1, 1};
  qrPanel.GetComponent<Image>()->raycastTarget = false;
  GameObject& qr = qrPanel.AddChild("JoinQrCode");
  Place(qr, {0.5f, 0.5f}, {226, 226});
  joinLink.qrCode = &qr.AddComponent<CellGrid>();
  joinLink.qrCode->color = {0, 0, 0, 1};
  joinLink.qrCode->raycastTarget = false;
  joinLink.panel = &qrPanel;
  // The two link lines are 0.028 × 1680 = 47 units apart and 40 high, so each must stay on a
  // single line of text.
  joinLink.linkText = &MakeText(lobby, "JoinLinkControl", "", 28, {0.5f, 0.655f}, {1000, 40});
  joinLink.linkText->raycastTarget = false;
  joinLink.watchLinkText = &MakeText(lobby, "WatchLinkControl", "", 28, {0.5f, 0.627f}, {1000, 40});
  joinLink.watchLinkText->raycastTarget = false;

  // The players fill the screen from below the links down to the buttons.
  GameObject& list = lobby.AddChild("PlayersJoined");
  auto& listRect = list.AddComponent<RectTransform>();
  // The x anchors coincide, so sizeDelta gives the full width of 900. The y anchors differ, so the
  // height follows the parent, and the 0 adds nothing to it.
  listRect.anchorMin = {0.5f, 0.14f};
  listRect.anchorMax = {0.5f, 0.61f};
  listRect.sizeDelta = {900, 0};
  list.AddComponent<VerticalLayout>().spacing = 10;
  auto& players = list.AddComponent<PlayersJoinedScript>();
  players.interval = static_cast<float>(config.intervals.PlayersJoinedScript);
  config.Configure(players.sendSetOutlaw, "sendSetOutlaw");
  // The template must be registered before the next line can make a copy by name. That copy is a
  // child of the list itself.
  scene.engine().resources().RegisterTemplate(kPlayerButton, BuildPlayerButton);
  players.PlayerButtonTemplate = scene.engine().resources().Instantiate(kPlayerButton, list);

  // Side by side on one row, to leave the players their room, and clear of the map's credit in
  // the corner below.
  constexpr Vec2 kHalf{440, 120};
  // The two centres are 0.42 × 1080 = 454 apart, so buttons 440 wide leave a gap of about 14.
  constexpr float kButtonsY = 0.08f;
  // The flag tells the two ways of starting apart: true from this button, false from the warning's
  // "Start anyway".
  menu.StartButton = &Action(lobby, "StartButton", "Start game", 10,
                             [&menu] { menu.ButtonStartGameClicked(true); });
  Place(menu.StartButton->gameObject(), {0.29f, kButtonsY}, kHalf);
  Place(Action(lobby, "ButtonBackFromLobby", "Leave", 10,
               [&menu] { menu.ButtonBackClickedFromLobby(); })
            .gameObject(),
        {0.71f, kButtonsY}, kHalf);

  // Starting alone: the warning says so and offers to start anyway or to keep waiting.
  GameObject& warning = lobby.AddChild("warningPlayers");
  Place(warning, {0.5f, 0.5f}, {960, 600});
  warning.AddComponent<Image>().color = {0.2f, 0.2f, 0.22f, 0.97f};
  MakeText(warning, "Message", "You are the only player in the game", 44, {0.5f, 0.8f}, kWide)
      .color = {1, 1, 1, 1};
  MakeButton(warning, "StartAnyway", "Start anyway", {0.5f, 0.5f}, kWide).onClick.Add([&menu] {
    menu.ButtonStartGameClicked(false);
  });
  // Closes the warning directly, without a call to MenuScript, so the menu is not told of this
  // choice.
  MakeButton(warning, "KeepWaiting", "Wait for players", {0.5f, 0.2f}, kWide)
      .onClick.Add([&warning] { warning.SetActive(false); });
  // Hidden until needed; MenuScript gets the pointer below.
  warning.SetActive(false);
  menu.warningPlayers = &warning;
}

// The script sits on the settings screen itself, and the buttons and switches below hold a
// reference to it.
void BuildSettings(GameObject& settings, MenuScript& menu, const ClientConfig& config) {
  auto& script = settings.AddComponent<SettingsScript>();
  script.discordUrl = config.pages.discord;
  script.termsAndConditionsUrl = config.pages.termsAndConditions;
  script.privacyPolicyUrl = config.pages.privacyPolicy;
  menu.NameField = &NickField(settings, "NameField", 1, [&menu] { menu.OnNickChanged(); });
  Label(settings, "UserIDLabel", "", 2).gameObject().AddComponent<UserIDLabel>();
  Label(settings, "DeviceIDLabel", "", 3).gameObject().AddComponent<DeviceIDLabel>();
  // Each key names both the toggle's object and the stored preference, so changing one changes the
  // other.
  const std::pair<const char*, const char*> switches[] = {{kVibrationsKey, "Vibrations"},
                                                          {kDebuggerKey, "Debug console"}};
  // The two switches fill rows 4 and 5, and the first link button has the fixed row 6. A third
  // switch would land on top of it unless the rows below move down.
  int row = 4;
  for (const auto& [key, caption] : switches) {
    Toggle& toggle = MakeToggle(settings, key, caption, Row(row++), kWide);
    toggle.gameObject().AddComponent<PlayerPrefToggleInitializer>().playerPrefString = key;
    // Compares the text, not the pointers. Any key other than the vibration one goes to the debug
    // console's branch, so a new switch needs a branch of its own.
    const bool vibration = std::string(key) == kVibrationsKey;
    toggle.onValueChanged.Add([&script, vibration](bool on) {
      if (vibration)
        script.VibrateOnOff(on);
      else
        script.ShowHideDebugger(on);
    });
  }
  Action(settings, "Discord", "Community chat", 6, [&script] { script.Discord(); });
  Action(settings, "TermsAndConditions", "Terms and conditions", 7,
         [&script] { script.TermsAndConditions(); });
  Action(settings, "PrivacyPolicy", "Privacy policy", 8, [&script] { script.PrivacyPolicy(); });
  Action(settings, "ButtonBack", "Back", 10, [&menu] { menu.ButtonBackClicked(); });
}

// Each string must match its request's member, since nothing else ties the two together. The
// status update and leaving the game are configured here but get no reply handler.
void ConfigureRequests(MenuScript& menu, const ClientConfig& config) {
  config.Configure(menu.sendUpdateGameStatus, "sendUpdateGameStatus");
  config.Configure(menu.getGameStatus, "getGameStatus");
  config.Configure(menu.getLatestJoinedGame, "getLatestJoinedGame");
  config.Configure(menu.getPlayersInGame, "getPlayersInGame");
  config.Configure(menu.getNearbyGames, "getNearbyGames");
  config.Configure(menu.joinGame, "joinGame");
  config.Configure(menu.leaveGame, "leaveGame");
  config.Configure(menu.createNewGame, "createNewGame");
  config.Configure(menu.getStats, "getStats");
  Wire(menu.getGameStatus.restEvent, menu, &MenuScript::SetGameStatus);
  // ReturnToGame adds a second listener to this same event later, so one reply serves both.
  Wire(menu.getLatestJoinedGame.restEvent, menu, &MenuScript::SetLatestJoinedGameKey);
  Wire(menu.getPlayersInGame.restEvent, menu, &MenuScript::SetPlayersInGame);
  Wire(menu.getNearbyGames.restEvent, menu, &MenuScript::SetNearbyGames);
  Wire(menu.joinGame.restEvent, menu, &MenuScript::SetGameJoin);
  Wire(menu.createNewGame.restEvent, menu, &MenuScript::CreateGameClient);
  Wire(menu.getStats.restEvent, menu, &MenuScript::SetGameStats);
}

}  // namespace

void BuildMenuScene(Scene& scene, const ClientConfig& config) {
  for (const char* sprite : {"Sprites/wanted", "Sprites/bountyhunter"})
    scene.engine().resources().RegisterSprite(sprite);

  // The background street map, centred and pulsed by the menu.
  GameObject& map = scene.CreateRoot("Map");
  auto& mapView = map.AddComponent<MapView>();
  mapView.tileServer = config.map;
  map.transform().localScale = {MenuScript::kMapScale, MenuScript::kMapScale,
                                MenuScript::kMapScale};

  GameObject& canvas = MakeCanvas(scene, "MenuCanvas");
  MakeText(canvas, "Title", "Pursuit", 96, {0.5f, 0.95f}, {900, 120});
  // The script sits on a root of its own, outside the canvas, so hiding a screen does not
  // deactivate it. ReturnToGame is added to the same object and gains the same.
  auto& menu = scene.CreateRoot("Menu").AddComponent<MenuScript>();
  menu.interval = static_cast<float>(config.intervals.MenuScript);
  menu.map = &mapView;
  ConfigureRequests(menu, config);

  GameObject& groupObject = canvas.AddChild("MenuGroup");
  // This height is what the row fractions of all screens multiply, so changing it moves every row.
  // The group is shifted down by 100 to leave room for the title.
  Place(groupObject, {0.5f, 0.5f}, {1080, 1680}, {0, -100});
  auto& group = groupObject.AddComponent<MenuGroup>();
  menu.menuGroup = &group;

  GameObject& start = MakeScreen(groupObject, "menuStart", "Main menu");
  menu.menuStart = &start;
  group.startupMenu = &start;
  // Row 1 stays free for the return button, which is added further down and is not always visible.
  Action(start, "MenuCreateGame", "Create game", 2, [&menu] { menu.MenuCreateGameClicked(); });
  Action(start, "MenuJoinGame", "Join nearby game", 3, [&menu] { menu.MenuJoinGameClicked(); });
  Action(start, "MenuJoinWithCode", "Join with code", 4,
         [&menu] { menu.MenuJoinWithCodeClicked(); });
  Action(start, "MenuStats", "Statistics", 5, [&menu] { menu.MenuStatsClicked(); });
  Action(start, "MenuSettings", "Settings", 6, [&menu] { menu.MenuSettingsClicked(); });
  Action(start, "OpenTutorialBtn", "Tutorial", 7, [&menu] { menu.OpenTutorialBtn(); });
  // Shown only while the game last joined is being played with this player in it.
  auto& back = menu.gameObject().AddComponent<ReturnToGame>();
  // These two requests belong to ReturnToGame and are separate from MenuScript's requests of the
  // same names, so their replies do not reach the menu's handlers.
  config.Configure(back.getGameStatus, "getGameStatus");
  config.Configure(back.getPlayersInGame, "getPlayersInGame");
  back.getGameStatus.restEvent.Add([&back](const auto& status) { back.SetGameStatus(status); });
  back.getPlayersInGame.restEvent.Add([&back](const auto& list) { back.SetPlayers(list); });
  // ReturnToGame has no request of its own for the latest game; it learns of it from the menu's
  // reply.
  menu.getLatestJoinedGame.restEvent.Add(
      [&back](const auto& game) { back.LatestJoinedGame(game); });
  // A list, because the screen for joining with a code adds a second such button; both must be in
  // it to be handled alike.
  back.BackToGameButtons.push_back(
      &Action(start, "BackToGameButton", ReturnToGame::kLabel, 1, [&back] {
         back.BackToGameClicked();
       }).gameObject());

  GameObject& create = MakeScreen(groupObject, "menuCreate", "Create game");
  menu.menuCreate = &create;
  menu.NameFieldGameCreate =
      &NickField(create, "NameFieldGameCreate", 1, [&menu] { menu.OnNickChangedGameCreate(); });
  menu.ParamRevealTimeControl =
      &NumberField(create, "ParamRevealTimeControl", "Seconds between reveals", 3,
                   WholeNumbers("paramRevealTime"));
  // Minutes may have a fraction, written with the device's decimal separator; the seconds they
  // make must be in the backend's range.
  const ParameterRange& gameTime = GameParameterRange("paramMaxGameTime");
  // The pattern limits the form and the second validator the value. "12,5" and "12.25" match,
  // while "12.345" and "12345" do not. 12,5 minutes make 750 seconds, and that is the number
  // compared with the range.
  menu.ParamMaxGameTimeControl =
      &NumberField(create, "ParamMaxGameTimeControl", "Game length in minutes", 4,
                   {std::make_shared<RegexValidator>("^[0-9]{1,4}([.,][0-9]{1,2})?$"),
                    std::make_shared<DecimalRangeValidator>(gameTime.min, gameTime.max,
                                                            MenuScript::kSecondsPerMinute)});
  menu.ParamGameRadiusControl = &NumberField(create, "ParamGameRadiusControl", "Radius in metres",
                                             5, WholeNumbers("paramGameRadius"));
  menu.ParamHeadStartControl = &NumberField(
      create, "ParamHeadStartControl", "Head start in seconds", 6, WholeNumbers("paramHeadStart"));
  Action(create, "MenuCreateLobby", "Create", 8, [&menu] { menu.MenuCreateLobbyClicked(); });
  Action(create, "ButtonCancelCreateLobby", "Cancel", 9,
         [&menu] { menu.ButtonCancelCreateLobbyClicked(); });

  GameObject& join = MakeScreen(groupObject, "menuJoin", "Nearby games");
  menu.menuJoin = &join;
  menu.NameFieldJoinNearby =
      &NickField(join, "NameFieldJoinNearby", 1, [&menu] { menu.OnNickChangedJoinNearby(); });
  // This array and the next are read with the same index, so their entries must stay in the same
  // order.
  const std::pair<const char*, void (MenuScript::*)()> games[] = {
      {"GameButton01", &MenuScript::JoinGame01BtnClicked},
      {"GameButton02", &MenuScript::JoinGame02BtnClicked},
      {"GameButton03", &MenuScript::JoinGame03BtnClicked}};
  // Pointers to the menu's own handles, so that the loop below fills those fields and not copies.
  Handle<Button>* gameButtons[] = {&menu.GameButton01, &menu.GameButton02, &menu.GameButton03};
  for (int i = 0; i < 3; ++i) {
    // The centres are at 0.62, 0.43 and 0.24, about 319 units apart, so buttons 300 high leave a
    // gap of 19.
    Button& b = MakeButton(join, games[i].first, "Empty", {0.5f, 0.62f - 0.19f * i}, {900, 300});
    // The method pointer is copied into the callback because the array is gone when this function
    // returns.
    b.onClick.Add([&menu, action = games[i].second] { (menu.*action)(); });
    // The screen is still inactive here, hence the argument that includes inactive objects in the
    // search.
    if (Text* label = b.gameObject().GetComponentInChildren<Text>(true))
      label->fontSize = 34;
    *gameButtons[i] = &b;
  }
  Action(join, "ButtonBack", "Back", 10, [&menu] { menu.ButtonBackClicked(); });

  GameObject& lobby = MakeScreen(groupObject, "menuLobbyJoin", "Lobby");
  menu.menuLobbyJoin = &lobby;
  BuildLobby(lobby, menu, config, scene);

  GameObject& stats = MakeScreen(groupObject, "menuStats", "Statistics");
  menu.menuStats = &stats;
  Label(stats, "BountyHuntCaption", "Won as Bounty Hunter", 2);
  menu.StatBountyHuntValueTxt = &Label(stats, "StatBountyHuntValueTxt", "", 3);
  Label(stats, "OutlawCaption", "Won as Outlaw", 4);
  menu.StatOutlawValueTxt = &Label(stats, "StatOutlawValueTxt", "", 5);
  Label(stats, "RunKMCaption", "Distance run", 6);
  menu.StatRunKMValueTxt = &Label(stats, "StatRunKMValueTxt", "", 7);
  Action(stats, "ButtonBack", "Back", 10, [&menu] { menu.ButtonBackClicked(); });

  GameObject& code = MakeScreen(groupObject, "menujoinWithCode", "Join with code");
  menu.menujoinWithCode = &code;
  menu.NameFieldJoinCode =
      &NickField(code, "NameFieldJoinCode", 1, [&menu] { menu.OnNickChangedJoinCode(); });
  Label(code, "JoinCodeCaption", "Join code", 3);
  // The menu gets the game object here, not the InputField as with the other fields. No validator
  // is attached, so the code is not checked while it is typed.
  menu.JoinCodeInputControl =
      &MakeInputField(code, "JoinCodeInputControl", "", Row(4), kField).gameObject();
  Action(code, "MenuJoinGameWithCode", "Join", 6, [&menu] { menu.MenuJoinGameWithCodeClicked(); });
  back.BackToGameButtons.push_back(
      &Action(code, "BackToGameButton", ReturnToGame::kLabel, 8, [&back] {
         back.BackToGameClicked();
       }).gameObject());
  Action(code, "ButtonBack", "Back", 10, [&menu] { menu.ButtonBackClicked(); });

  GameObject& settings = MakeScreen(groupObject, "menuSettings", "Settings");
  menu.menuSettings = &settings;
  BuildSettings(settings, menu, config);

  GameObject& noGps = MakeScreen(groupObject, "menuNoGPS", "No location");
  menu.menuNoGPS = &noGps;
  Label(noGps, "Message", "Turn on location to play", 3);
  Text& help = MakeText(noGps, "LocationHelp",
                        "In the browser: tap the icon left of the address (a lock or a slider), "
                        "open Permissions or Site settings and set Location to Allow. On an "
                        "iPhone: Settings > Privacy > Location Services > Safari Websites > While "
                        "Using. Location must be on in the phone's settings too. Then tap Back: "
                        "no reload is needed.",
                        34, {0.5f, 0.5f}, {900, 440});
  help.raycastTarget = false;
  Action(noGps, "ButtonBack", "Back", 10, [&menu] { menu.ButtonBackClicked(); });

  // Join failures of both join screens show here, over whichever screen is open.
  menu.GameFindTextControl = &MakeText(canvas, "GameFindTextControl", "", 44, {0.5f, 0.08f}, kWide);
  menu.GameFindTextControl->color = {0.8f, 0.1f, 0.1f, 1};
  // As a child of the canvas and not of a screen, it is not hidden along with one, so it has to be
  // shown and hidden by itself.
  menu.GameFindTextControl->gameObject().SetActive(false);
}

}  // namespace pursuit
