/*
 * Checks ActionList, which keeps actions in the order they were added and calls them on Invoke.
 * The tests cover duplicates, changes made by an action while the list is being walked, an action
 * that throws, and changes from several threads. Actions record their calls in local variables
 * captured by reference.
 */
#include "util/action_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace pursuit {
namespace {

TEST(ActionListTest, TheSameActionTwiceIsCalledTwiceAndRemovingTakesOutTheLastOne) {
  ActionList list;
  std::vector<char> calls;
  const Action a = MakeAction([&] { calls.push_back('a'); });
  const Action b = MakeAction([&] { calls.push_back('b'); });
  list.Add(a);
  list.Add(b);
  list.Add(a);
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<char>{'a', 'b', 'a'}));

  calls.clear();
  list.Remove(a);
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<char>{'a', 'b'}));

  calls.clear();
  list.Remove(MakeAction([] {}));  // never added: nothing changes
  list.Remove(a);
  // The line above took out the last a, so this call finds none and has to leave b alone.
  list.Remove(a);
  list.Invoke();
  EXPECT_EQ(calls, (std::vector<char>{'b'}));
}

TEST(ActionListTest, ChangesDuringACallCountFromTheNextCall) {
  ActionList list;
  int added = 0;
  int second = 0;
  const Action late = MakeAction([&] { ++added; });
  Action self;
  const Action other = MakeAction([&] { ++second; });
  // Runs first in the walk and changes the list under it: late must not join this call, and other
  // must not drop out of it.
  self = MakeAction([&] {
    list.Add(late);
    list.Remove(other);
  });
  list.Add(self);
  list.Add(other);
  list.Invoke();
  EXPECT_EQ(added, 0);
  EXPECT_EQ(second, 1);  // removed during the call, still called in it
  list.Remove(self);
  list.Invoke();
  EXPECT_EQ(added, 1);
  EXPECT_EQ(second, 1);
}

TEST(ActionListTest, AFailingActionStopsTheWalkAndPassesTheFailureOn) {
  ActionList list;
  int after = 0;
  list.Add(MakeAction([] { throw std::runtime_error("boom"); }));
  list.Add(MakeAction([&] { ++after; }));
  EXPECT_THROW(list.Invoke(), std::runtime_error);
  EXPECT_EQ(after, 0);
}

TEST(ActionListTest, ChangesFromSeveralThreadsAreNotLost) {
  ActionList list;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  const Action shared = MakeAction([] {});
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i)
        list.Add(shared);
      // Half of them go again, while the others are still adding.
      for (int i = 0; i < kPerThread / 2; ++i)
        list.Remove(shared);
    });
  }
  // The count is read only after every thread has ended.
  for (auto& t : threads)
    t.join();
  // 4 × 500 adds less 4 × 250 removals leave 1000. Each thread removes only after its own adds, so
  // a removal always has an entry to take, and a lost change would alter the count.
  EXPECT_EQ(list.Count(), static_cast<std::size_t>(kThreads * kPerThread / 2));
}

}  // namespace
}  // namespace pursuit
