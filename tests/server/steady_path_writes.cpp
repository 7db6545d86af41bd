/*
 * Loads a store with concurrent appends: one transaction first inserts the game and its players,
 * then a thread per player writes its points, each in a transaction of its own. AddSteadyGame has
 * to run before WriteSteadily, which uses the same game and player ids.
 */
#include "steady_path_writes.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pursuit::testing {

void AddSteadyGame(Store& store) {
  store.Write([&](StoreTransaction& t) {
    GameRow game;
    game.id = "g1";
    game.code = "ABCDE";
    game.parameters = "{}";
    t.InsertGame(game);
    for (int i = 0; i < kSteadyWriters; ++i) {
      PlayerRow player;
      player.gameId = "g1";
      player.playerId = "p" + std::to_string(i);
      player.joinOrder = t.NextJoinOrder();
      t.InsertPlayer(player);
    }
  });
}

int WriteSteadily(Store& store) {
  std::atomic<int> failed{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < kSteadyWriters; ++i)
    writers.emplace_back([&, i] {
      for (int k = 0; k < kSteadyPoints; ++k) {
        try {
          store.Write([&](StoreTransaction& t) {
            t.AppendTracePoint("g1", "p" + std::to_string(i),
                               {1.0 * k, 0, 0, 0, UtcInstant(std::chrono::seconds(k))});
          });
        } catch (const StoreError&) {
          // Only a StoreError is counted; any other exception would leave the thread's function
          // and end the process.
          ++failed;
        }
      }
    });
  for (auto& w : writers)
    w.join();
  return failed;
}

}  // namespace pursuit::testing
