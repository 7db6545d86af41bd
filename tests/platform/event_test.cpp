#include "platform/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pursuit {
namespace {

TEST(EventTest, HandlersRunInOrderAndMayChangeTheListWhileRaised) {
  Event<int> event;
  std::vector<std::string> calls;
  Event<int>::HandlerId second = 0;
  event.Add([&](int v) {
    calls.push_back("first " + std::to_string(v));
    event.Remove(second);  // not yet reached: skipped
    event.Add([&](int w) { calls.push_back("added " + std::to_string(w)); });  // next time
  });
  second = event.Add([&](int) { calls.push_back("second"); });
  event.Add([&](int) { calls.push_back("third"); });
  event.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third"}));
  calls.clear();
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "third", "added 2"}));
  event.Clear();
  calls.clear();
  event.Invoke(3);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace pursuit
