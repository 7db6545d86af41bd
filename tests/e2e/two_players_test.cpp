// Two pursuit-headless processes against one loopback backend: one creates a game, the other
// joins it by its code, the creator makes the other the Outlaw and starts, and both go on to
// the game scene. Driven only by tap, type and until.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine_harness.h"
#include "headless_process.h"
#include "lobby_backend.h"

namespace pursuit {
namespace {

using testing::RunResult;

class TwoPlayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(PURSUIT_SHIPPED_CONFIG);
    nlohmann::json doc = nlohmann::json::parse(in);
    doc["baseUrl"] = backend.Url();
    std::ofstream(dir.path() / "client.json") << doc.dump();
  }

  // One player's process, paced in real time, with its own folder (preferences, script) and
  // device name.
  std::future<RunResult> Start(const std::string& player, const std::string& script) {
    const auto folder = dir.path() / player;
    std::filesystem::create_directories(folder);
    const std::string options =
        "--config " + (dir.path() / "client.json").string() + " --device-name " + player;
    return std::async(std::launch::async, [folder, script, options] {
      return testing::RunHeadless(PURSUIT_HEADLESS, folder, script, options);
    });
  }

  // Reached the game scene: the dump after the start shows it loaded.
  static void ExpectGameScene(const RunResult& r, const std::string& player) {
    SCOPED_TRACE(player);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Opening game: g1"), std::string::npos) << r.out;
    bool loaded = false;
    for (const auto& line : r.lines) {
      if (!line.contains("device"))
        continue;
      for (const auto& scene : line["device"]["scenes"])
        loaded = loaded || scene == "GameScene";
    }
    EXPECT_TRUE(loaded) << r.out;
  }

  testing::TempDir dir;
  testing::LobbyBackend backend;
};

// Switches the on-screen console on, so the script can wait for what the log says.
constexpr const char* kConsoleOn =
    "until MenuSettings\n"
    "wait 1\n"  // the loading screen goes after the menu has come
    "tap MenuSettings\n"
    "tap Debugger\n"
    "tap ButtonBack\n";
constexpr const char* kLobby = "MenuCanvas/MenuGroup/menuLobbyJoin/PlayersJoined/";
constexpr const char* kGameOpened =
    "until Surface \"Opening game: g1\" 60\n"
    "wait 1\n"
    "log\n"
    "dump\n";

TEST_F(TwoPlayersTest, CreateJoinByCodeChooseTheOutlawAndStart) {
  const std::string creatorScript = std::string(kConsoleOn) +
                                    "tap MenuCreateGame\n"
                                    "tap MenuCreateLobby\n"
                                    "until JoinCodeControl \"Code: K1\" 30\n"
                                    "until " +
                                    kLobby +
                                    "PlayerButton2 Joiner 60\n"
                                    "tap " +
                                    kLobby +
                                    "PlayerButton2\n"
                                    "until " +
                                    kLobby +
                                    "PlayerButton2/Role Outlaw 30\n"
                                    "tap StartButton\n" +
                                    kGameOpened;
  auto creator = Start("Creator", creatorScript);

  // The joiner starts once the game it will type the code of exists.
  testing::LobbyBackend::Game game;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(backend.FindGame("K1", game) && game.players.size() == 1) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (game.players.size() != 1u) {
    const RunResult c = creator.get();
    FAIL() << "the creator's game never came up: " << c.err;
  }

  const std::string joinerScript = std::string(kConsoleOn) +
                                   "tap MenuJoinWithCode\n"
                                   "type JoinCodeInputControl K1\n"
                                   "tap MenuJoinGameWithCode\n"
                                   "until JoinCodeControl \"Code: K1\" 30\n" +
                                   kGameOpened;
  auto joiner = Start("Joiner", joinerScript);

  const RunResult c = creator.get();
  const RunResult j = joiner.get();
  ExpectGameScene(c, "creator");
  ExpectGameScene(j, "joiner");
  ASSERT_TRUE(backend.FindGame("K1", game));
  EXPECT_EQ(game.status, 1);
  ASSERT_EQ(game.players.size(), 2u);
  EXPECT_EQ(game.players[0].id, game.createdBy);
  EXPECT_EQ(game.players[0].isOutlaw, 0);
  EXPECT_EQ(game.players[1].isOutlaw, 1);
}

}  // namespace
}  // namespace pursuit
