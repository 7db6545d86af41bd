/*
 * Pins down the engine's order of work: probe components append the name of each callback to a
 * record, and the tests compare it with the expected sequence. A typical test loads a scene,
 * clears the record of what is not of interest, advances frames by hand and checks what was added.
 * This covers waking, stepping, tasks, destruction and teardown, while the clock tests compare
 * game time with real time.
 */
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine_harness.h"
#include "platform/debug_console.h"
#include "platform/text.h"
#include "probe.h"

namespace pursuit {
namespace {

using testing::EngineHarness;
using testing::Probe;
using Record = std::vector<std::string>;

// Frames of exactly one fixed step each, so every frame shows every phase once.
constexpr double kFrame = 0.02;

TEST(EngineFrameOrder, FirstFramesRunEveryPhaseInOrder) {
  Record record;
  // Declared after the record and so destroyed before it, because probes still write to the record
  // while the engine is torn down. The other tests with a record keep the same order.
  EngineHarness h(kFrame);
  h.LoadScene("S", [&](Scene& s) {
    Probe& p = s.CreateRoot("A").AddComponent<Probe>(record, "A");
    p.onUpdate = [&record](Probe& self) {
      // The first frame after loading has count 2, so the task begins in the first recorded Update
      // and resumes in the next frame, between Update and LateUpdate.
      if (self.engine().time().frameCount != 2)
        return;
      // The record is passed as a parameter, not captured: a coroutine keeps its parameters in its
      // own frame, whereas captures live in the lambda object, which is gone once this statement
      // ends and before the task resumes.
      self.StartTask([](Record& r) -> FrameTask {
        r.push_back("task.begin");
        co_await NextFrame();
        r.push_back("task.resumed");
      }(record));
    };
  });
  // Loading alone wakes and enables the probe; Start waits for the first frame.
  EXPECT_EQ(record, (Record{"A.Awake", "A.OnEnable"}));
  record.clear();
  h.Frame(2);
  EXPECT_EQ(record, (Record{"A.Start", "A.FixedUpdate", "A.Update", "task.begin", "A.LateUpdate",
                            "A.FixedUpdate", "A.Update", "task.resumed", "A.LateUpdate"}));
}

TEST(EngineFrameOrder, ParentsWakeBeforeChildrenAndInactiveObjectsSleep) {
  Record record;
  EngineHarness h(kFrame);
  h.LoadScene("S", [&](Scene& s) {
    GameObject& parent = s.CreateRoot("P");
    parent.AddComponent<Probe>(record, "P");
    parent.AddChild("C").AddComponent<Probe>(record, "C");
    GameObject& off = s.CreateRoot("Off");
    // Switched off before the probe is added, so that the probe has no active moment in which to
    // wake.
    off.SetActive(false);
    off.AddComponent<Probe>(record, "Off");
  });
  EXPECT_EQ(record, (Record{"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"}));
  record.clear();

  GameObject* off = h.engine().Find("Off");
  ASSERT_NE(off, nullptr);
  // Waking happens inside this call, not in the next frame, and Find must return inactive objects
  // for the test to get here.
  off->SetActive(true);
  EXPECT_EQ(record, (Record{"Off.Awake", "Off.OnEnable"}));
  record.clear();

  h.engine().Find("P")->SetActive(false);
  EXPECT_EQ(record, (Record{"P.OnDisable", "C.OnDisable"}));
  record.clear();
  h.Frame();
  // P and C were disabled before their first frame, so they get neither Start nor any step.
  EXPECT_EQ(record, (Record{"Off.Start", "Off.FixedUpdate", "Off.Update", "Off.LateUpdate"}));
}

TEST(EngineDestroy, IsDeferredToTheEndOfTheFrame) {
  Record record;
  EngineHarness h(kFrame);
  GameObject* victim = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    // Killer is created first, so its Update runs ahead of the victim's. If destruction were
    // immediate, V.Update would be missing from the record.
    Probe& killer = s.CreateRoot("Killer").AddComponent<Probe>(record, "K");
    victim = &s.CreateRoot("Victim");
    victim->AddComponent<Probe>(record, "V");
    victim->AddChild("Child").AddComponent<Probe>(record, "VC");
    killer.onUpdate = [&](Probe& self) {
      // Frames 2 and 3 pass before the record is cleared, which makes 4 the one frame that is
      // recorded.
      if (self.engine().time().frameCount == 4)
        victim->Destroy();
    };
  });
  h.Frame(2);
  record.clear();
  h.Frame();
  // The victim still runs its Update and LateUpdate of this frame, then goes whole.
  EXPECT_EQ(record,
            (Record{"K.FixedUpdate", "V.FixedUpdate", "VC.FixedUpdate", "K.Update", "V.Update",
                    "VC.Update", "K.LateUpdate", "V.LateUpdate", "VC.LateUpdate", "V.OnDisable",
                    "V.OnDestroy", "VC.OnDisable", "VC.OnDestroy"}));
  EXPECT_EQ(h.engine().Find("Victim"), nullptr);
  EXPECT_EQ(h.engine().Find("Child"), nullptr);
  record.clear();
  h.Frame();
  EXPECT_EQ(record, (Record{"K.FixedUpdate", "K.Update", "K.LateUpdate"}));
}

// Requests inside a subtree that goes first are void, whatever order they were made in; the
// rest go one by one. (A request left behind would name a freed object: the sanitizer run of
// scripts/test reports it.)
TEST(EngineDestroy, RequestsInsideADestroyedSubtreeAreVoid) {
  Record record;
  EngineHarness h(kFrame);
  h.LoadScene("S", [&](Scene& s) {
    GameObject& parent = s.CreateRoot("Parent");
    parent.AddComponent<Probe>(record, "P");
    for (const char* name : {"A", "B", "C"})
      parent.AddChild(name).AddComponent<Probe>(record, name);
    s.CreateRoot("Other").AddComponent<Probe>(record, "O");
  });
  h.Frame();
  record.clear();
  GameObject& parent = *h.engine().Find("Parent");
  // The requests are mixed on purpose: a child before its parent, a single component, an unrelated
  // object, the parent, then another child after its parent.
  h.engine().Find("B")->Destroy();
  h.engine().Destroy(*h.engine().Find("C")->GetComponent<Probe>());
  h.engine().Find("Other")->Destroy();
  parent.Destroy();
  h.engine().Find("A")->Destroy();
  h.Frame();
  // Other was created last, so its LateUpdate closes the ordinary steps and whatever follows is
  // destruction.
  const auto last = std::find(record.begin(), record.end(), "O.LateUpdate");
  ASSERT_NE(last, record.end());
  // The component on C goes first, then the objects from the latest request back to the earliest:
  // A, Parent and Other. Parent takes B along, so B's own request finds nothing left to do and B
  // appears once.
  EXPECT_EQ(Record(last + 1, record.end()),
            (Record{"C.OnDisable", "C.OnDestroy", "A.OnDisable", "A.OnDestroy", "P.OnDisable",
                    "P.OnDestroy", "B.OnDisable", "B.OnDestroy", "O.OnDisable", "O.OnDestroy"}));
  EXPECT_EQ(h.engine().Find("Parent"), nullptr);
  EXPECT_EQ(h.engine().Find("B"), nullptr);
}

TEST(EngineWalk, ComponentsAddedOrDestroyedDuringAStepAreSafe) {
  Record record;
  EngineHarness h(kFrame);
  h.LoadScene("S", [&](Scene& s) {
    Probe& spawner = s.CreateRoot("Spawner").AddComponent<Probe>(record, "S");
    Probe& later = s.CreateRoot("Later").AddComponent<Probe>(record, "L");
    spawner.onUpdate = [&](Probe& self) {
      if (self.engine().time().frameCount != 3)
        return;
      // Add a new object and remove a component that the walk has not reached yet.
      self.engine().CreateObject("New").AddComponent<Probe>(record, "N");
      self.engine().Destroy(later);
    };
  });
  h.Frame();
  record.clear();
  h.Frame();
  // N wakes at once but takes no step in this frame, not even LateUpdate, while L still finishes
  // the frame before it goes.
  EXPECT_EQ(record,
            (Record{"S.FixedUpdate", "L.FixedUpdate", "S.Update", "N.Awake", "N.OnEnable",
                    "L.Update", "S.LateUpdate", "L.LateUpdate", "L.OnDisable", "L.OnDestroy"}));
  record.clear();
  h.Frame();
  // N starts just before its own first step, so S.FixedUpdate comes ahead of N.Start.
  EXPECT_EQ(record, (Record{"S.FixedUpdate", "N.Start", "N.FixedUpdate", "S.Update", "N.Update",
                            "S.LateUpdate", "N.LateUpdate"}));
}

TEST(EngineSteps, AnExceptionInAStepIsLoggedAndTheFrameGoesOn) {
  Record record;
  EngineHarness h(kFrame);
  h.LoadScene("S", [&](Scene& s) {
    // Bad comes before Good, so a count of two for G.Update shows that both the rest of the walk
    // and the next frame survive the exception.
    s.CreateRoot("Bad").AddComponent<Probe>(record, "B").onUpdate = [](Probe&) {
      throw std::runtime_error("boom");
    };
    s.CreateRoot("Good").AddComponent<Probe>(record, "G");
  });
  h.Frame(2);
  EXPECT_TRUE(h.log().Contains("Update of Probe on 'Bad' failed: boom"));
  EXPECT_EQ(std::count(record.begin(), record.end(), "G.Update"), 2);
}

TEST(EngineClocks, FixedStepsFollowGameTimeAndRealTimeIgnoresScale) {
  Record record;
  EngineHarness h(0.05);
  h.LoadScene("S", [&](Scene& s) { s.CreateRoot("A").AddComponent<Probe>(record, "A"); });
  record.clear();
  // At half speed, four frames of 0.05 s make 0.2 s of real time but 0.1 s of game time. Both are
  // measured from a baseline, as loading has already run the clocks.
  h.engine().time().timeScale = 0.5;
  const double real0 = h.engine().time().unscaledTime;
  const double game0 = h.engine().time().time;
  h.Frame(4);
  EXPECT_NEAR(h.engine().time().unscaledTime - real0, 0.2, 1e-9);
  EXPECT_NEAR(h.engine().time().time - game0, 0.1, 1e-9);
  EXPECT_NEAR(h.engine().time().unscaledDeltaTime, 0.05, 1e-9);
  EXPECT_NEAR(h.engine().time().deltaTime, 0.025, 1e-9);
  // 0.1 s of game time holds five fixed steps of 0.02 s (give or take the one in flight).
  const auto fixed = std::count(record.begin(), record.end(), "A.FixedUpdate");
  // Each frame brings 0.025 s, one step and 0.005 s over. With nothing left from before, the
  // remainders make a second step in the fourth frame: 3 + 2 = 5.
  EXPECT_GE(fixed, 4);
  EXPECT_LE(fixed, 6);
}

TEST(EngineClocks, AStallAdvancesGameTimeByAtMostTheCap) {
  EngineHarness h(1.0 / 60);
  h.Frame();
  const double before = h.engine().time().time;
  // The stall comes on top of the frame's own 1/60 s. The unscaled delta reports all of it, while
  // game time moves by only a third of a second.
  h.clock().Advance(5.0);
  h.Frame();
  EXPECT_NEAR(h.engine().time().unscaledDeltaTime, 5.0 + 1.0 / 60, 1e-9);
  EXPECT_NEAR(h.engine().time().time - before, 1.0 / 3.0, 1e-9);
}

// The host's log outlives the engine: whatever a component hung on it must come off.
TEST(EngineTeardown, RunsEverySceneAndTheSurvivingSetThroughTheDestroyPath) {
  Record record;
  EngineHarness h(kFrame);
  h.LoadScene("S", [&](Scene& s) {
    s.CreateRoot("InScene").AddComponent<Probe>(record, "InScene");
    GameObject& kept = s.CreateRoot("Kept");
    kept.AddComponent<Probe>(record, "Kept");
    // Takes Kept out of the scene, which is why its callbacks come after those of InScene at
    // teardown.
    s.engine().scenes().DontDestroyOnLoad(kept);
    GameObject& console = s.CreateRoot("Console");
    console.AddComponent<DebugConsole>().Surface =
        &console.AddChild("Surface").AddComponent<Text>();
  });
  h.Frame();
  // Counted while the console is alive and compared by difference, since the log may have other
  // listeners.
  const std::size_t handlers = h.log().written.Count();
  record.clear();
  h.DestroyEngine();
  EXPECT_EQ(record,
            (Record{"InScene.OnDisable", "InScene.OnDestroy", "Kept.OnDisable", "Kept.OnDestroy"}));
  EXPECT_EQ(h.log().written.Count(), handlers - 1);
  // A handler left behind would be called here on a component that no longer exists.
  h.log().Info("a line after the engine has gone");
}

}  // namespace
}  // namespace pursuit
