/*
 * Builds the game scene once and wires it up; from then on it runs through its components and
 * callbacks. ClientScript is the hub: it gets pointers to the map, the border and the screen
 * elements, its buttons call it, and its requests' answers are passed to it and on to the camera,
 * timer, results overview and replay. Sprites and templates are registered first, the results
 * views come after the objects they are given, and the answer handlers are attached last. The
 * watcher role leaves out the playing controls and pings and adds framing of its own.
 */
#include "scenes/game_scene.h"

#include <map>
#include <memory>
#include <string>

#include "display/game_time_bar.h"
#include "display/ping_controller.h"
#include "display/ping_manager.h"
#include "display/ping_menu.h"
#include "display/result_share_text.h"
#include "display/screen_column.h"
#include "display/timer_script.h"
#include "game/client_script.h"
#include "game/disappering_text.h"
#include "game/item_controller.h"
#include "game/item_counter.h"
#include "game/move_towards_point.h"
#include "game/name_label_offset.h"
#include "game/player_controller.h"
#include "game/watched_outlaw.h"
#include "location/border_script.h"
#include "location/camera_controller.h"
#include "location/play_area_camera.h"
#include "location/transform_with_camera.h"
#include "menu/join_link_script.h"
#include "menu/session.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/line_renderer.h"
#include "platform/map_view.h"
#include "platform/slider.h"
#include "platform/sprite_renderer.h"
#include "platform/world_text.h"
#include "protocol/client_config.h"
#include "scenes/game_notices.h"
#include "scenes/replay_view.h"
#include "scenes/results_overview_view.h"
#include "scenes/ui_factory.h"

namespace pursuit {

namespace {

// One world unit is 10 m of ground.
constexpr float kMapScale = 0.1f;

// The ping kinds, in pingType order: the button's name, its label and the marker's picture.
struct PingKind {
  const char* button;
  const char* label;
  const char* sprite;
};
// The position in this table is the number a ping button sends and the index into a marker's
// pictures, so Outlaw is 1. Reordering the rows would change what a ping means.
constexpr PingKind kPingKinds[] = {
    {"PingHere", "Here", "Sprites/ping_here"},
    {"PingOutlaw", "Outlaw", "Sprites/ping_outlaw"},
    {"PingDanger", "Danger", "Sprites/ping_danger"},
    {"PingHelp", "Help", "Sprites/ping_help"},
};

// The pictures besides the ping kinds, which are registered from their own table.
const char* const kSprites[] = {"Sprites/ghost", "Sprites/wanted", "Sprites/bountyhunter",
                                "Sprites/arrow", "Sprites/poison", "Sprites/circle",
                                "Sprites/border"};

// A higher sortingOrder is drawn on top. The scene uses 1 for the play-area circle, 5 for bombs,
// 10 and 11 for players and their arrows, 20 for pings and 30 for the frame round the view.
SpriteRenderer& AddSprite(GameObject& object, const Resources& resources, const char* path,
                          Color color, int sortingOrder) {
  auto& sprite = object.AddComponent<SpriteRenderer>();
  sprite.sprite = resources.LoadSprite(path);
  sprite.color = color;
  sprite.sortingOrder = sortingOrder;
  return sprite;
}

// Sprites are registered before the templates that load them. The template functions keep a
// reference to resources for later use, which holds because the engine owns it.
void RegisterTemplates(Resources& resources) {
  for (const char* path : kSprites)
    resources.RegisterSprite(path);
  for (const PingKind& kind : kPingKinds)
    resources.RegisterSprite(kind.sprite);

  resources.RegisterTemplate(ClientScript::kPlayerTemplate, [&resources](GameObject& marker) {
    AddSprite(marker, resources, "Sprites/bountyhunter", {1, 1, 1, 1}, 10);
    auto& controller = marker.AddComponent<PlayerController>();
    GameObject& arrow = marker.AddChild("Arrow");
    arrow.transform().localPosition = {0, 1.2f, 0};
    AddSprite(arrow, resources, "Sprites/arrow", {1, 1, 1, 1}, 11);
    controller.arrow = &arrow;
    GameObject& label = marker.AddChild("NameLabel");
    controller.nameLabel = &label.AddComponent<WorldText>();
    auto& tfc = label.AddComponent<TransformWithCamera>();
    tfc.rotation = true;
    auto& offset = label.AddComponent<NameLabelOffset>();
    offset.offset = {0, 0.06f};
    // The offset works through the label's own TransformWithCamera, so that component has to be
    // added first.
    offset.tfc = &tfc;
  });
  resources.RegisterTemplate(ClientScript::kPoisonTemplate, [&resources](GameObject& bomb) {
    // Half transparent and below the player markers, so a bomb hides neither the map nor the
    // players on it.
    AddSprite(bomb, resources, "Sprites/poison", {0.45f, 0.8f, 0.2f, 0.5f}, 5);
    auto& controller = bomb.AddComponent<ItemController>();
    GameObject& label = bomb.AddChild("CountdownLabel");
    controller.nameLabel = &label.AddComponent<WorldText>();
    controller.nameLabel->color = {1, 1, 1, 1};
  });
  resources.RegisterTemplate(ClientScript::kTraceTemplate, [](GameObject& trace) {
    trace.AddComponent<LineRenderer>().width = 0.4f;
  });
  resources.RegisterTemplate(PingManager::kPingTemplate, [&resources](GameObject& ping) {
    auto& controller = ping.AddComponent<PingController>();
    GameObject& icon = ping.AddChild("PingIcon");
    // The icon rises from the tapped spot to just above it.
    icon.transform().localPosition = {0, 1.5f, 0};
    icon.AddComponent<MoveTowardsPoint>().speed = 6;
    // The icon starts with the first kind's picture. The list filled next keeps the table's order,
    // so a ping's type can serve as its index.
    controller.pingIcon = &AddSprite(icon, resources, kPingKinds[0].sprite, {1, 1, 1, 1}, 20);
    for (const PingKind& kind : kPingKinds)
      controller.sprites.push_back(resources.LoadSprite(kind.sprite));
  });
}

// Pings: markers under the manager in the world, their menu on the screen.
void BuildPings(const ClientConfig& config, GameObject& canvas, GameObject& mapWorld,
                ClientScript& client) {
  // The manager lives in the world and the menu on the canvas; the pointer set at the end is what
  // links them. Both are captured by reference in handlers, so they must last as long as the
  // scene.
  auto& pings = mapWorld.AddChild("PingManager").AddComponent<PingManager>();
  pings.clientScript = &client;
  pings.interval = static_cast<float>(config.intervals.PingManager);
  config.Configure(pings.getPings, "getPings");
  pings.getPings.restEvent.Add([&pings](const auto& list) { pings.SpawnPings(list); });
  GameObject& menuObject = canvas.AddChild("pingButtons");
  Place(menuObject, {0.5f, 0.5f}, {1000, 160});
  menuObject.AddComponent<Image>().color = {0, 0, 0, 0.4f};
  auto& menu = menuObject.AddComponent<PingMenu>();
  config.Configure(menu.sendSetPing, "sendSetPing");
  std::int32_t kindIndex = 0;
  for (const PingKind& kind : kPingKinds) {
    // Buttons sit at 0.12, 0.31, 0.50 and 0.69 of the menu's width. Each is 170 of 1000 wide,
    // which leaves a gap of 0.02. A fifth would land at 0.88 and overlap the close button at 0.92.
    const float x = 0.12f + 0.19f * static_cast<float>(kindIndex);
    Button& b = MakeButton(menuObject, kind.button, kind.label, {x, 0.5f}, {170, 120});
    // kindIndex is captured by value: by reference, the buttons would share a variable that is
    // gone once this function returns.
    b.onClick.Add([&menu, kindIndex] { menu.SendPing(kindIndex); });
    menu.buttons.push_back(&b.gameObject());
    ++kindIndex;
  }
  MakeButton(menuObject, "PingClose", "X", {0.92f, 0.5f}, {110, 120}).onClick.Add([&menu] {
    menu.Close();
  });
  pings.pingButtons = &menuObject;
}

}  // namespace

// Both roles share the map, client, countdown, news and results. The handlers below capture scene
// objects by reference, so those objects must live as long as the events that hold the handlers.
void BuildGameScene(Scene& scene, const ClientConfig& config, GameSceneRole role) {
  const bool watching = role == GameSceneRole::watcher;
  Resources& resources = scene.engine().resources();
  // Comes first because the border and the camera frame load their sprites while this function
  // runs.
  RegisterTemplates(resources);

  GameObject& mapObject = scene.CreateRoot("Map");
  // The map works in metres: 500 m of ground becomes 50 world units.
  mapObject.transform().localScale = {kMapScale, kMapScale, 1};
  auto& map = mapObject.AddComponent<MapView>();
  map.tileServer = config.map;
  // A root of its own, not a child of the map, so markers are not shrunk by the map's scale. It
  // also lets the results overview treat all markers as one object.
  GameObject& mapWorld = scene.CreateRoot("MapWorld");

  // The play-area circle, centred on the play area the map is centred on.
  GameObject& borderObject = mapWorld.AddChild("border");
  auto& border = borderObject.AddComponent<BorderScript>();
  border.map = &mapObject;
  SpriteRenderer& borderSprite =
      AddSprite(borderObject, resources, "Sprites/circle", {1, 0, 0, 0.3f}, 1);

  GameObject& cameraObject = scene.CreateRoot("Main Camera");
  cameraObject.tag = "MainCamera";
  // Stands back from the plane z = 0, where the map and markers lie.
  cameraObject.transform().localPosition = {0, 0, -10};
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = 50;
  // A child of the camera, so the frame keeps its place in the view when the camera moves.
  GameObject& gpsBorder = cameraObject.AddChild("GPSBorder");
  AddSprite(gpsBorder, resources, "Sprites/border", {1, 1, 1, 0.6f}, 30);
  // Made for a watcher too, since the parameters handler and the results overview below both refer
  // to it.
  auto& cameraController = scene.CreateRoot("CameraController").AddComponent<CameraController>();
  cameraController.camera = &camera;
  cameraController.GPSBorder = &gpsBorder;
  cameraController.zoomMin = 5;
  cameraController.zoomMax = 200;
  if (watching) {
    // Frames the play-area circle, so the view depends on the border object and not on a player's
    // position.
    auto& frame = cameraObject.AddComponent<PlayAreaCamera>();
    frame.camera = &camera;
    frame.area = &borderObject;
    // The frame round a player's own view; a watcher's view is the whole area.
    gpsBorder.SetActive(false);
  }

  GameObject& canvas = MakeCanvas(scene, "GameCanvas");
  // Created before the controls because their click handlers call it. Its pointers are filled in
  // step by step as the parts below are built.
  auto& client = canvas.AddComponent<ClientScript>();
  client.map = &map;
  client.mapWorld = &mapWorld;
  client.border = &border;
  client.borderSprite = &borderSprite;
  client.interval = static_cast<float>(config.intervals.ClientScript);
  client.urlSendTryCatch = config.TryCatchUrlTemplate();
  client.watching = watching;
  if (watching)
    canvas.AddComponent<WatchedOutlaw>().client = &client;

  // For a watcher the client's itemButton is left at its initial value, so code that uses it has
  // to allow for that.
  if (!watching) {
    Button& catchButton = MakeButton(canvas, "CatchButton", "Catch", {0.5f, 0.08f}, {360, 140});
    catchButton.onClick.Add([&client] { client.TryCatch(); });

    Button& itemButton = MakeButton(canvas, "itemButton", "Bomb", {0.85f, 0.08f}, {200, 140});
    itemButton.onClick.Add([&client] { client.ActivateItemButtonClicked(); });
    client.itemButton = &itemButton.gameObject();
    GameObject& counter = itemButton.gameObject().AddChild("ItemCounter");
    Place(counter, {0.9f, 0.9f}, {60, 60});
    counter.AddComponent<ItemCounter>();
    MakeText(counter, "Count", "0", 32, {0.5f, 0.5f}, {60, 60});
  }

  Text& description =
      MakeText(canvas, "CountdownDescription", "Countdown", 36, {0.5f, 0.95f}, {900, 60});
  client.CountdownDescription = &description.gameObject();
  GameObject& countdown = canvas.AddChild("CountdownTimer");
  Place(countdown, {0.5f, 0.9f}, {240, 70});
  // Kept as a reference for the parameters handler at the end, which passes the head start on to
  // it.
  auto& timer = countdown.AddComponent<TimerScript>();
  Image& fill = MakePanel(countdown, "Bar", {0.95f, 0.75f, 0.2f, 0.8f});
  fill.raycastTarget = false;
  MakeText(countdown, "Countdown", "", 48, {0.5f, 0.5f}, {240, 70}).raycastTarget = false;
  client.CountdownTimer = &countdown;

  GameObject& timeBar = canvas.AddChild("gameTimeBar");
  Place(timeBar, {0.5f, 0.86f}, {900, 16});
  timeBar.AddComponent<Image>().color = {0.3f, 0.32f, 0.36f, 1};
  auto& slider = timeBar.AddComponent<Slider>();
  // The slider only displays the time; players cannot drag it.
  slider.interactable = false;
  timeBar.AddComponent<GameTimeBar>().slider = &slider;
  client.gameTimeBar = &timeBar;

  // The news backdrop and its text are siblings with the same place and size, not parent and
  // child. That is why the text gets a pointer to the panel, and why the results overview is given
  // both.
  GameObject& newsPanel = canvas.AddChild("NewsPanel");
  Place(newsPanel, {0.5f, 0.78f}, {1000, 110});
  newsPanel.AddComponent<Image>().color = {0, 0, 0, 0.5f};
  newsPanel.GetComponent<Image>()->raycastTarget = false;
  Text& news = MakeText(canvas, "newsText", "", 36, {0.5f, 0.78f}, {1000, 110});
  news.raycastTarget = false;
  auto& newsText = news.gameObject().AddComponent<DisapperingText>();
  newsText.timeBeforeDisappering = 5;
  newsText.panel = &newsPanel;
  client.newsText = &newsText;
  // Kept so that the results overview can be given all notices as one element.
  GameObject& notices = BuildGameNotices(canvas, client, config, !watching);

  Button& results = MakeButton(canvas, "ResultsButton", "Results", {0.15f, 0.08f}, {220, 140});
  client.ResultsButton = &results.gameObject();

  GameObject& panel = canvas.AddChild("GameOverPanel");
  // Stretched over the whole canvas. The result texts and buttons are its children, so one
  // SetActive call shows or hides them together.
  panel.AddComponent<RectTransform>().Stretch();
  panel.AddComponent<Image>().color = {0.93f, 0.91f, 0.85f, 0.95f};
  client.GameOverPanel = &panel;
  // A watcher's big screen on its side: the results stay together in the middle.
  if (watching)
    panel.AddComponent<ScreenColumn>();
  client.WinnerTeamTxt =
      &MakeText(panel, "WinnerTeamTxt", "", 56, {0.5f, 0.85f}, {900, 160}).gameObject();
  client.WinConditionTxt =
      &MakeText(panel, "WinConditionTxt", "", 40, {0.5f, 0.74f}, {900, 120}).gameObject();
  client.PlayerDistanceLeft =
      &MakeText(panel, "PlayerDistanceLeft", "", 36, {0.3f, 0.5f}, {440, 600}).gameObject();
  client.PlayerDistanceRight =
      &MakeText(panel, "PlayerDistanceRight", "", 36, {0.75f, 0.5f}, {300, 600}).gameObject();
  // These buttons leave the game or lead to another one for a player; a watcher takes no part, so
  // the panel keeps only the map, replay and share buttons.
  if (!watching) {
    MakeButton(panel, "MenuButton", "Menu", {0.2f, 0.12f}, {280, 120}).onClick.Add([&client] {
      client.MenuButtonClicked();
    });
    MakeButton(panel, "CreateNewGameButton", "New game", {0.5f, 0.12f}, {280, 120})
        .onClick.Add([&client] { client.CreateNewGameButton(); });
    MakeButton(panel, "JoinNewGameButton", "Join next", {0.8f, 0.12f}, {280, 120})
        .onClick.Add([&client] { client.JoinNewGameButton(); });
  }
  // The panel closes to show the paths in the results overview, and opens again from the
  // results button; the game map keeps its camera, and its markers and notices stay out of the
  // overview.
  ResultsOverview& overview =
      BuildResultsOverview(scene, canvas,
                           {&cameraObject, &cameraController.gameObject(), &mapWorld, &notices,
                            &newsPanel, &news.gameObject()});
  // Built after the overview, which it takes as an argument.
  ReplayPlayer& replay = BuildReplay(scene, canvas, overview);
  if (watching) {
    // The two builders return their components, not these panels, so the panels are looked up by
    // name. A name that is not found is skipped.
    for (const char* view : {"ResultsOverviewPanel", "ReplayPanel"})
      if (GameObject* controls = canvas.Find(view))
        controls->AddComponent<ScreenColumn>();
  }
  MakeButton(panel, "CloseResultsButton", "Map", {0.5f, 0.25f}, {280, 100})
      .onClick.Add([&panel, &overview, &replay] {
        // The replay is closed before the overview opens, so a running replay does not carry on
        // into the plain view of the paths.
        panel.SetActive(false);
        replay.Close();
        overview.Open();
      });
  MakeButton(panel, "ReplayButton", "Replay", {0.8f, 0.25f}, {280, 100})
      .onClick.Add([&panel, &replay] {
        // The overview is not opened here: the replay was given it when it was built.
        panel.SetActive(false);
        replay.Open();
      });
  // Filled with the answer that carries the paths; until then there is nothing to share.
  auto shareText = std::make_shared<std::string>();
  MakeButton(panel, "ShareButton", "Share", {0.2f, 0.25f}, {280, 100})
      .onClick.Add([&client, shareText] {
        // Before the paths have arrived the text is empty and a press does nothing. The string is
        // shared between this handler and the one that fills it, because a local variable would be
        // gone by the time of a press.
        if (!shareText->empty())
          client.engine().device().ShareText(*shareText);
      });
  // The way back to the panel. Both views are closed without asking which one is open, the replay
  // first as in the map button.
  results.onClick.Add([&panel, &overview, &replay] {
    replay.Close();
    overview.Close();
    panel.SetActive(true);
  });
  // Hidden only once it is complete; the client holds the pointer with which to show it.
  panel.SetActive(false);

  // Pings: the hunters' signs to each other; a watcher sends none and is shown none.
  if (!watching)
    BuildPings(config, canvas, mapWorld, client);

  // Each request takes its settings by name, so the text has to match the configuration's entry.
  // The two ping requests are set up in BuildPings.
  config.Configure(client.getPlayerData, "getPlayerData");
  config.Configure(client.getFollowingGame, "getFollowingGame");
  config.Configure(client.getItems, "getItems");
  config.Configure(client.sendPlayerData, "sendPlayerData");
  config.Configure(client.activateItem, "activateItem");
  config.Configure(client.getParameters, "getParameters");
  // The parameters may be absent. The client and the timer are told even then, while the camera is
  // called only when there are some.
  client.getParameters.restEvent.Add([&client, &cameraController, &timer](const auto& params) {
    client.ApplyParameters(params);
    if (params) {
      // The camera takes a pointer to a std::map, hence the copy. It dies at the end of this
      // block, so the pointer is good only during the call.
      const std::map<std::string, std::string> byKey(params->begin(), params->end());
      cameraController.SetParameters(&byKey);
    }
    timer.SetHeadStart(params);
  });
  // The game's watch link shows it whole once it is over, with the replay.
  client.getPlayerData.restEvent.Add(
      [&client, &overview, &replay, shareText, host = config.catchHost](const auto& game) {
        // The client takes the answer in first: the result paths and the replay below are built
        // from the client as well as from the answer.
        client.UpdatePlayers(game);
        client.CreateTrace(game);
        if (game && game->Players) {
          for (const Player& p : *game->Players) {
            // One player with a path shows that this answer carries them. With traces of 0, 40 and
            // 55 points the search stops at the second player, and the calls below still get the
            // whole game. Ordinary answers leave every trace empty and change nothing here.
            if (p.trace && !p.trace->empty()) {
              overview.SetPaths(ResultPaths(client, *game));
              // Has to come before the share text, which reads the replay's duration. The host in
              // that text was copied into the handler, so it does not depend on how long config
              // lives.
              SetReplayChase(replay, client, *game);
              *shareText = ResultShareText(
                  *game, replay.duration(), client.engine().device().DecimalSeparator(),
                  JoinLinkScript::WatchLink(host, Session::Of(client.engine()).joinedGameId));
              // The calls above cover all players, so going on would only repeat them for each
              // further path.
              break;
            }
          }
        }
      });
  client.getItems.restEvent.Add([&client](const auto& list) { client.UpdateItems(list); });
  client.getFollowingGame.restEvent.Add(
      [&client](const auto& next) { client.GetFollowingGame(next); });
}

}  // namespace pursuit
