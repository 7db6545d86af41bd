/*
 * Runs coroutines as tasks of a component and steps them with whole frames of 0.1 s. StartTask
 * runs a coroutine up to its first wait, and each later frame resumes it if that wait is over. The
 * coroutine lambdas take their state as parameters, not captures: parameters live in the coroutine
 * frame, while the lambda object is gone after the StartTask statement.
 */
#include "platform/frame_task.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace pursuit {
namespace {

using testing::EngineHarness;
using Record = std::vector<std::string>;

class Host : public Component {};

// Sets a flag when the coroutine frame that holds it is destroyed.
struct DestroyFlag {
  // Must outlive the coroutine, since the destructor writes through it.
  bool* flag;
  ~DestroyFlag() { *flag = true; }
};

// The pointer is read straight after LoadScene, so this relies on the callback having run before
// that call returns.
Host& MakeHost(EngineHarness& h) {
  Host* host = nullptr;
  h.LoadScene("S", [&](Scene& s) { host = &s.CreateRoot("Host").AddComponent<Host>(); });
  return *host;
}

FrameTask Child(Record& r) {
  r.push_back("child.start");
  co_await NextFrame();
  r.push_back("child.end");
}

// Two waits cost two frames in all: the child starts in the frame that awaits it, and the parent
// goes on in the frame where the child ends.
TEST(FrameTaskTest, RunsAtOnceUpToItsFirstWaitThenOnceAFrame) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  Record r;
  host.StartTask([](Record& out) -> FrameTask {
    out.push_back("a");
    co_await NextFrame();
    out.push_back("b");
    co_await Child(out);
    out.push_back("c");
  }(r));
  EXPECT_EQ(r, (Record{"a"}));
  h.Frame();
  EXPECT_EQ(r, (Record{"a", "b", "child.start"}));
  h.Frame();
  EXPECT_EQ(r, (Record{"a", "b", "child.start", "child.end", "c"}));
  EXPECT_EQ(host.RunningTaskCount(), 0u);
}

// With frames of 0.1 s, a wait of 0.25 s is still short at 0.2 and ends at 0.3, so the task
// resumes in the third frame.
TEST(FrameTaskTest, WaitSecondsUsesGameTimeAndWaitUntilChecksEachFrame) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  bool gate = false;
  double resumedAt = -1;
  int afterGate = 0;
  host.StartTask([](const Engine& e, double& resumed, bool& open, int& after) -> FrameTask {
    const double start = e.time().time;
    co_await WaitSeconds(0.25);
    resumed = e.time().time - start;
    co_await WaitUntil([&open] { return open; });
    ++after;
    co_await WaitUntil([] { return true; });  // already true: no frame lost
    ++after;
  }(h.engine(), resumedAt, gate, afterGate));
  h.Frame(2);
  EXPECT_LT(resumedAt, 0);
  h.Frame();
  EXPECT_NEAR(resumedAt, 0.3, 1e-9);
  h.Frame(3);
  EXPECT_EQ(afterGate, 0);
  gate = true;
  h.Frame();
  EXPECT_EQ(afterGate, 2);
}

// The parameter, the lambda and the wait may each hold a reference. A count of exactly 1 at the
// end means all were released, and none twice.
TEST(FrameTaskTest, APredicateReleasesWhatItHoldsOnce) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  auto shared = std::make_shared<int>(0);
  host.StartTask([](std::shared_ptr<int> held) -> FrameTask {
    auto ready = [held] { return *held > 0; };
    co_await WaitUntil(ready);
  }(shared));
  EXPECT_GT(shared.use_count(), 1);
  *shared = 1;
  h.Frame();
  EXPECT_EQ(host.RunningTaskCount(), 0u);
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(FrameTaskTest, DiesWithItsComponentAndNeverResumes) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  bool destroyed = false;
  int steps = 0;
  host.StartTask([](bool* flag, int& count) -> FrameTask {
    DestroyFlag guard{flag};
    for (;;) {
      ++count;
      co_await NextFrame();
    }
  }(&destroyed, steps));
  h.Frame(2);
  // One step inside StartTask and one for each of the two frames.
  EXPECT_EQ(steps, 3);
  host.gameObject().Destroy();
  h.Frame();
  EXPECT_TRUE(destroyed);
  h.Frame(2);
  EXPECT_EQ(steps, 4);  // the step of the frame in which it was destroyed, no more
}

// The pause keeps the task in place: it neither ends nor catches up on the three missed frames.
TEST(FrameTaskTest, PausesWhileItsObjectIsInactive) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  int steps = 0;
  host.StartTask([](int& count) -> FrameTask {
    for (;;) {
      ++count;
      co_await NextFrame();
    }
  }(steps));
  host.gameObject().SetActive(false);
  h.Frame(3);
  EXPECT_EQ(steps, 1);
  host.gameObject().SetActive(true);
  h.Frame();
  EXPECT_EQ(steps, 2);
}

TEST(FrameTaskTest, AnExceptionEndsTheTaskWithALogLine) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  host.StartTask([]() -> FrameTask {
    co_await NextFrame();
    co_await []() -> FrameTask {
      throw std::runtime_error("request exploded");
      // Never reached, but it makes the lambda a coroutine, so the exception is thrown inside a
      // task and passes through the awaiting parent.
      co_return;
    }();
  }());
  h.Frame(2);
  EXPECT_EQ(host.RunningTaskCount(), 0u);
  EXPECT_TRUE(h.log().Contains("task of 'Host' failed: request exploded"));
}

// The task stops itself while its own code is running, so its frame has to last until the next
// wait. The second increment must never run.
TEST(FrameTaskTest, StopAllTasksFromInsideATaskIsSafe) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  int steps = 0;
  host.StartTask([](Host& self, int& count) -> FrameTask {
    co_await NextFrame();
    ++count;
    self.StopAllTasks();
    co_await NextFrame();
    ++count;
  }(host, steps));
  h.Frame(3);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(host.RunningTaskCount(), 0u);
}

// Here the stop comes while StartTask is still running the first step, so the task must be gone
// when StartTask returns, before any frame.
TEST(FrameTaskTest, StopAllTasksInsideATasksFirstStepEndsItWhenItWaits) {
  EngineHarness h(0.1);
  Host& host = MakeHost(h);
  bool released = false;
  int steps = 0;
  host.StartTask([](Host& self, int& count, bool* flag) -> FrameTask {
    DestroyFlag guard{flag};
    ++count;
    self.StopAllTasks();
    ++count;  // the running step goes on to its wait
    co_await NextFrame();
    ++count;
  }(host, steps, &released));
  EXPECT_EQ(steps, 2);
  EXPECT_TRUE(released);
  EXPECT_EQ(host.RunningTaskCount(), 0u);
  h.Frame(2);
  EXPECT_EQ(steps, 2);
}

}  // namespace
}  // namespace pursuit
