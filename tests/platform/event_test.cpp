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

// The walked list is shared, not copied: a change during a walk, nested or not, must leave the
// walks under way and every copy of the event as they were.
TEST(EventTest, ChangesWhileRaisedLeaveWalksUnderWayAndCopiesAlone) {
  Event<int> event;
  std::vector<std::string> calls;
  Event<int>::HandlerId last = 0;
  event.Add([&](int depth) {
    calls.push_back("outer " + std::to_string(depth));
    if (depth == 0) {
      event.Invoke(1);  // the nested walk removes `last` before the outer walk reaches it
      event.Add([&](int) { calls.push_back("late"); });
    }
  });
  event.Add([&](int depth) {
    if (depth == 1)
      event.Remove(last);
  });
  last = event.Add([&](int depth) { calls.push_back("last " + std::to_string(depth)); });
  const Event<int> copy = event;
  event.Invoke(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer 0", "outer 1"}));
  EXPECT_EQ(event.Count(), 3u);
  EXPECT_EQ(copy.Count(), 3u);
  calls.clear();
  copy.Invoke(2);  // the copy never saw "late"; the removed entry is skipped in both
  EXPECT_EQ(calls, (std::vector<std::string>{"outer 2"}));
}

}  // namespace
}  // namespace pursuit
