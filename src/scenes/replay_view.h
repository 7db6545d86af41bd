// Builds the replay (its world object and its time bar with the speed buttons) over the
// results overview, and turns a game-state answer with paths into the chase it plays.
#pragma once

#include "display/replay_player.h"
#include "display/results_overview.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "protocol/wire_records.h"

namespace pursuit {

class ClientScript;

ReplayPlayer& BuildReplay(Scene& scene, GameObject& canvas, ResultsOverview& overview);

// From what the answer with paths and the game's parameters hold, nothing more: each path
// timed from the game's start, the reveals at the head start's end and every reveal period
// after it, and the catch where the Outlaw's path ends when the hunters won by a catch.
void SetReplayChase(ReplayPlayer& replay, const ClientScript& client, const GameData& game);

}  // namespace pursuit
