// The real game scene on the headless engine, answered by a scripted HTTP client at the frame
// after each request, so that no wait on the network moves the simulated clock: the setting of
// the game controller's tests and of the whole-game scenario.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine_harness.h"
#include "game/client_script.h"
#include "location/gps.h"
#include "menu/menu_script.h"
#include "menu/players_joined_script.h"
#include "menu/session.h"
#include "platform/text.h"
#include "protocol/date_time.h"
#include "protocol/number_format.h"
#include "scenes/game_scene.h"
#include "scenes/loading_screen.h"
#include "scenes/menu_scene.h"
#include "scenes/scene_list.h"
#include "scripted_http_client.h"
#include "settings/preference_keys.h"

namespace pursuit::testing {

class GameSceneFixture : public ::testing::Test {
 protected:
  static constexpr const char* kGame = "game-1";
  static constexpr const char* kMe = "hunter-1";
  // A head start of 2 min, a reveal a minute, a game of 15 min in a 500 m circle.
  static constexpr const char* kParameters =
      R"({"paramHeadStart":"120","paramRevealTime":"60","paramMaxGameTime":"900",)"
      R"("paramGameRadius":"500"})";

  void SetUp() override {
    // The fixture's engine is new, so its session starts clean; only the lobby's part is set.
    Session& session = Session::Of(h.engine());
    session.ID = kMe;
    session.joinedGameId = kGame;
    session.gameCreatorIsRestarting = true;
    h.prefs().SetInt(kVibrationsKey, 1);
    config = ScriptedHttpClient::Config(PURSUIT_SHIPPED_CONFIG);
    h.engine().scenes().Register(kLoadingScreen, BuildLoadingScreen);
    h.engine().scenes().Register(kMenuScene, [this](Scene& s) { BuildMenuScene(s, config); });
  }

  // Loads the game scene and runs its first frame; `adjust` may change the controller before.
  void LoadGame(const std::function<void(ClientScript&)>& adjust = {}) {
    h.LoadScene(kGameScene, [&](Scene& s) {
      BuildGameScene(s, config);
      for (const auto& root : s.roots()) {
        if (auto* c = root->GetComponent<ClientScript>())
          client = c;
      }
      client->urlSendTryCatch = ScriptedHttpClient::CatchUrlTemplate();
      if (adjust)
        adjust(*client);
    });
    h.Frame();
  }

  bool RunUntil(const std::function<bool()>& condition) { return h.RunUntil(condition); }
  // Runs frames until every request the controller has started is answered.
  bool Settle() {
    return RunUntil([&] { return client->RunningTaskCount() == 0; });
  }

  // A game clock text `seconds` before the simulated now.
  std::string StartedAgo(double seconds) {
    const auto ago = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(seconds));
    return FormatGameClock(h.clock().UtcNow() - ago);
  }

  Text* Label(const std::string& path) const {
    GameObject* o = h.engine().Find(path);
    return o ? o->GetComponentInChildren<Text>(true) : nullptr;
  }
  std::string LabelText(const std::string& path) const {
    Text* t = Label(path);
    return t ? t->text : "<missing " + path + ">";
  }

  ScriptedHttpClient backend;
  mutable EngineHarness h{1.0 / 60, &backend};
  ClientConfig config;
  ClientScript* client = nullptr;
};

}  // namespace pursuit::testing
