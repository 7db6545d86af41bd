/*
 * Builds the results overview as two trees: a world root with the paths object and a camera, and a
 * panel on the given canvas with the key and a button. The component on the world root gets
 * pointers to these parts and does the later work. Separately, a game-state answer is turned into
 * one path record per player, which needs the client's map.
 */
#include "scenes/results_overview_view.h"

#include "game/client_script.h"
#include "menu/menu_script.h"
#include "platform/camera.h"
#include "platform/map_view.h"
#include "scenes/ui_factory.h"

namespace pursuit {

ResultsOverview& BuildResultsOverview(Scene& scene, GameObject& canvas,
                                      std::vector<GameObject*> gameView) {
  GameObject& root = scene.CreateRoot("ResultsOverview");
  auto& overview = root.AddComponent<ResultsOverview>();
  GameObject& paths = root.AddChild("Paths");
  overview.pathsRoot = &paths;
  GameObject& cameraObject = root.AddChild("OverviewCamera");
  cameraObject.tag = "MainCamera";
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = 50;
  overview.camera = &camera;
  for (GameObject* object : gameView)
    overview.gameView.push_back(object);

  GameObject& panel = canvas.AddChild("ResultsOverviewPanel");
  panel.AddComponent<RectTransform>().Stretch();
  overview.panel = &panel;
  GameObject& key = panel.AddChild("Key");
  Place(key, {0.5f, 0.225f}, {1080, 376});
  // Taps on the key stay on it, not on the game's buttons below.
  key.AddComponent<Image>().color = {0.98f, 0.96f, 0.9f, 1};
  overview.key = &key;
  // The click action holds the overview by reference, so the component must live as long as the
  // button can be clicked.
  MakeButton(panel, "OverviewFitButton", "Whole chase", {0.5f, 0.955f}, {400, 110})
      .onClick.Add([&overview] { overview.FrameAll(); });
  return overview;
}

std::vector<ResultsOverview::Path> ResultPaths(const ClientScript& client, const GameData& game) {
  std::vector<ResultsOverview::Path> out;
  const MapView* map = client.map;
  // Without a player list or a map to convert coordinates, the result is empty.
  if (!game.Players || !map)
    return out;
  for (const Player& p : *game.Players) {
    ResultsOverview::Path path;
    // A player without a trace still gets an entry, with no points but with colour, name, role and
    // length.
    if (p.trace) {
      path.points.reserve(p.trace->size());
      for (const TimeLocation& point : *p.trace)
        path.points.push_back(map->GeoToWorldPosition(point.latitude, point.longitude));
    }
    path.color = client.MarkerColor(p);
    path.name = MenuScript::Base64Decode(p.playerName.value_or(""));
    path.role = p.playertype == PlayerType::outlaw ? "Outlaw" : "Bounty Hunter";
    path.metres = p.traceLength;
    out.push_back(std::move(path));
  }
  return out;
}

}  // namespace pursuit
