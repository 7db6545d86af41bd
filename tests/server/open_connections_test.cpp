// The registry of open connections: the idle ones are closed oldest first, a connection that
// became busy again is never closed for being idle, and the peak is what the memory check reads.
#include "http/open_connections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pursuit {
namespace {

TEST(OpenConnectionsTest, TheOldestIdleAreClosedFirstAndBusyOnesNever) {
  OpenConnections connections;
  std::vector<std::string> closed;
  const auto idle = [&](const char* name) {
    return connections.Idle([&closed, name] { closed.emplace_back(name); });
  };
  const auto a = idle("a");
  const auto b = idle("b");
  idle("c");
  connections.Busy(a);  // a request came on a: it is no longer the oldest idle one
  idle("a");
  connections.Busy(b);
  struct Step {
    std::size_t asked;
    std::size_t said;
    std::vector<std::string> closedSoFar;
  };
  // Closing only asks: a connection leaves the list when its own thread ends it.
  const Step steps[] = {
      {1, 1, {"c"}},
      {5, 2, {"c", "c", "a"}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(connections.CloseOldestIdle(s.asked), s.said);
    EXPECT_EQ(closed, s.closedSoFar);
  }
}

TEST(OpenConnectionsTest, ThePeakIsTheMostOpenSinceItWasLastTaken) {
  OpenConnections connections;
  for (int i = 0; i < 5; ++i)
    connections.Opened();
  for (int i = 0; i < 3; ++i)
    connections.Closed();
  EXPECT_EQ(connections.open(), 2u);
  EXPECT_EQ(connections.TakePeak(), 5u);
  EXPECT_EQ(connections.TakePeak(), 2u);  // counting starts again from those open
  connections.Opened();
  EXPECT_EQ(connections.TakePeak(), 3u);
}

}  // namespace
}  // namespace pursuit
