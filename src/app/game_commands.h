// The runner's commands that reach the game without the menu: a scene change and the
// cross-scene state the lobby would set.
#pragma once

namespace pursuit {

class ScriptRunner;

// Adds `load SCENE` and `set NAME VALUE`.
void AddGameCommands(ScriptRunner& runner);

}  // namespace pursuit
