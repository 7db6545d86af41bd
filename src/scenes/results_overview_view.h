// Builds the results overview (its camera, its paths' world object, its key and buttons) into a
// scene, and turns a game-state answer with paths into what the overview shows.
#pragma once

#include <vector>

#include "display/results_overview.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "protocol/wire_records.h"

namespace pursuit {

class ClientScript;

// `gameView` is what the overview puts away while it is open (the game's camera, what steers
// it, the markers). The key's rows go under "ResultsOverviewPanel/Key", which leaves the
// game's bottom row of buttons free.
ResultsOverview& BuildResultsOverview(Scene& scene, GameObject& canvas,
                                      std::vector<GameObject*> gameView);

// Every player's path in world coordinates, coloured and named as the game's end shows them.
std::vector<ResultsOverview::Path> ResultPaths(const ClientScript& client, const GameData& game);

}  // namespace pursuit
