#include "app/game_commands.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "game/client_script.h"
#include "loading/scene_loader.h"
#include "menu/menu_script.h"
#include "menu/session.h"
#include "platform/engine.h"
#include "platform/headless/frame_driver.h"
#include "platform/headless/script_runner.h"

namespace pursuit {

namespace {

constexpr const char* kLoadingScene = "LoadingScreen";
// A change under way (the start-up's, which first waits for the version check's answer) is
// left to finish first; this bounds the wait in real time, as network answers need it.
constexpr std::chrono::seconds kMaxSettle{10};

// The program's scene loader once nothing runs on it and no change is under way; nullptr if
// none settles.
SceneLoader* SettledLoader(ScriptRunner& runner) {
  const auto end = std::chrono::steady_clock::now() + kMaxSettle;
  while (std::chrono::steady_clock::now() < end) {
    auto* loader = runner.engine().FindObjectOfType<SceneLoader>(true);
    if (loader && loader->RunningTaskCount() == 0 && !loader->Changing())
      return loader;
    runner.frames().RunFrame();
  }
  return nullptr;
}

// The cross-scene fields a script may set, by their class-qualified names.
const std::map<std::string, std::function<void(Session&, const std::string&)>>& Settable() {
  static const std::map<std::string, std::function<void(Session&, const std::string&)>> fields{
      {"MenuScript.joinedGameId", [](Session& s, const std::string& v) { s.joinedGameId = v; }},
      {"ClientScript.ID", [](Session& s, const std::string& v) { s.ID = v; }},
      {"WatchScript.key", [](Session& s, const std::string& v) { s.watchKey = v; }},
  };
  return fields;
}

}  // namespace

void AddGameCommands(ScriptRunner& runner) {
  runner.AddCommand(
      "load",
      [](const ScriptLine& l) -> std::optional<std::string> {
        if (l.words.size() != 1)
          return "usage: load SCENE";
        return std::nullopt;
      },
      [&runner](const ScriptLine& l) {
        const std::string& scene = l.words[0];
        if (runner.engine().scenes().BuildIndexOf(scene) < 0)
          throw ScriptFailure("scene '" + scene + "' is not registered");
        SceneLoader* loader = SettledLoader(runner);
        if (!loader)
          throw ScriptFailure("load " + scene + ": no scene loader came to rest");
        loader->LoadScene(scene, kLoadingScene);
      });
  runner.AddCommand(
      "set",
      [](const ScriptLine& l) -> std::optional<std::string> {
        if (l.words.size() != 2)
          return "usage: set NAME VALUE";
        if (!Settable().count(l.words[0])) {
          std::string names;
          for (const auto& [name, setter] : Settable())
            names += (names.empty() ? "" : ", ") + name;
          return "set: unknown name " + l.words[0] + " (one of " + names + ")";
        }
        return std::nullopt;
      },
      [&runner](const ScriptLine& l) {
        Settable().at(l.words[0])(Session::Of(runner.engine()), l.words[1]);
      });
}

}  // namespace pursuit
