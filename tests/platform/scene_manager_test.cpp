/*
 * Runs scene loads and removals one frame at a time and checks when their effects become visible.
 * An operation is started, frames are pumped until it is done, and then the scene's objects, the
 * probes' record and the log are inspected. The fixture sets operations to three frames, and the
 * frame counts in its tests depend on that number.
 */
#include "platform/scene_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine_harness.h"
#include "probe.h"

namespace pursuit {
namespace {

using testing::EngineHarness;
using testing::Probe;
using Record = std::vector<std::string>;

// Registers two scenes, First at index 0 and Second at index 1, each with one root whose probe
// writes to the shared record.
class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.engine().scenes().SetOperationFrames(3);
    h.engine().scenes().Register(
        "First", [this](Scene& s) { s.CreateRoot("FirstRoot").AddComponent<Probe>(record, "F"); });
    h.engine().scenes().Register("Second", [this](Scene& s) {
      s.CreateRoot("SecondRoot").AddComponent<Probe>(record, "S");
    });
  }
  // Declared before h and so destroyed after it, because probes living in the engine write to this
  // vector by reference.
  Record record;
  EngineHarness h;
};

TEST_F(SceneManagerTest, LoadingTakesSeveralFramesWithRisingProgress) {
  auto op = h.engine().scenes().LoadSceneAsync("First");
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->done());
  EXPECT_EQ(op->progress(), 0.0f);
  std::vector<float> progress;
  while (!op->done()) {
    // Nothing of the scene may show while the operation is pending; the objects appear in the
    // frame that completes it.
    EXPECT_EQ(h.engine().Find("FirstRoot"), nullptr);
    h.Frame();
    progress.push_back(op->progress());
  }
  ASSERT_EQ(progress.size(), 3u);
  // Only the rise and the final 1 are fixed, so the steps between may change.
  EXPECT_LT(progress[0], progress[1]);
  EXPECT_EQ(progress[2], 1.0f);
  ASSERT_NE(h.engine().Find("FirstRoot"), nullptr);
  EXPECT_EQ(h.engine().scenes().GetActiveScene()->name(), "First");
  EXPECT_EQ(record, (Record{"F.Awake", "F.OnEnable"}));
}

TEST_F(SceneManagerTest, AdditiveLoadAndAsyncRemovalByNameAndIndex) {
  // Both operations start together and both finish within the same three frames, so they run side
  // by side and not one after the other.
  auto first = h.engine().scenes().LoadSceneAsync(0);
  auto second = h.engine().scenes().LoadSceneAsync("Second");
  h.Frame(3);
  ASSERT_TRUE(first->done() && second->done());
  EXPECT_EQ(h.engine().scenes().LoadedScenes().size(), 2u);

  auto removal = h.engine().scenes().UnloadSceneAsync(0);
  ASSERT_NE(removal, nullptr);
  h.Frame(2);
  // Two of three frames have passed: the scene must stay whole until the last one.
  EXPECT_FALSE(removal->done());
  EXPECT_NE(h.engine().Find("FirstRoot"), nullptr);
  h.Frame();
  EXPECT_TRUE(removal->done());
  EXPECT_EQ(h.engine().Find("FirstRoot"), nullptr);
  EXPECT_EQ(h.engine().scenes().GetActiveScene()->name(), "Second");
  EXPECT_NE(std::find(record.begin(), record.end(), "F.OnDestroy"), record.end());
}

TEST_F(SceneManagerTest, SurvivingObjectsOutliveASingleModeLoad) {
  h.engine().scenes().Register("Keeper", [this](Scene& s) {
    Probe& p = s.CreateRoot("Keeper").AddComponent<Probe>(record, "K");
    // Called from inside Awake, so moving an object out of its scene has to work while that scene
    // is still being brought up.
    p.onAwake = [](Probe& self) { self.engine().scenes().DontDestroyOnLoad(self.gameObject()); };
    s.CreateRoot("Plain");
  });
  auto keeper = h.engine().scenes().LoadSceneAsync("Keeper");
  h.Frame(3);
  ASSERT_TRUE(keeper->done());
  auto next = h.engine().scenes().LoadSceneAsync("Second", LoadSceneMode::Single);
  h.Frame(3);
  ASSERT_TRUE(next->done());
  // Plain is the control: it shows that the Single load did remove the old scene, so Keeper's
  // survival means something.
  EXPECT_EQ(h.engine().Find("Plain"), nullptr);
  GameObject* kept = h.engine().Find("Keeper");
  ASSERT_NE(kept, nullptr);
  // A path starts with the scene's name, so this shows the object now belongs to a different
  // scene.
  EXPECT_EQ(kept->Path(), "DontDestroyOnLoad/Keeper");
  EXPECT_TRUE(kept->activeInHierarchy());
  EXPECT_EQ(std::find(record.begin(), record.end(), "K.OnDestroy"), record.end());
}

TEST_F(SceneManagerTest, CompletionFunctionsRunOnceTheOperationIsDone) {
  SceneManager& scenes = h.engine().scenes();
  std::vector<std::string> seen;
  // The function looks the root up itself, which proves the scene is already built when it runs.
  scenes.LoadSceneAsync("First", LoadSceneMode::Additive, [&] {
    seen.push_back(h.engine().Find("FirstRoot") ? "loaded" : "missing");
  });
  h.Frame(2);
  EXPECT_TRUE(seen.empty());
  h.Frame();
  EXPECT_EQ(seen, (Record{"loaded"}));
  scenes.UnloadSceneAsync("First", [&] {
    seen.push_back(h.engine().Find("FirstRoot") ? "still there" : "removed");
    // An exception from a completion function must not escape Frame; it ends up in the log with
    // the operation and scene named.
    throw std::runtime_error("listener broke");
  });
  // More frames than the three needed, so a second call of the function would show up in seen.
  h.Frame(5);
  EXPECT_EQ(seen, (Record{"loaded", "removed"}));
  EXPECT_TRUE(
      h.log().Contains("completion of the removal of scene 'First' failed: listener broke"));
}

// A builder may hold what its caller had at the time; registering the name again must replace
// it, or a second load runs the old one on what has gone.
TEST_F(SceneManagerTest, RegisteringANameAgainKeepsItsIndexAndTakesTheNewBuilder) {
  SceneManager& scenes = h.engine().scenes();
  const int index = scenes.BuildIndexOf("First");
  EXPECT_EQ(scenes.Register("First", [](Scene& s) { s.CreateRoot("Rebuilt"); }), index);
  // Still two: registering again replaces an entry and does not add one.
  EXPECT_EQ(scenes.sceneCountInBuildSettings(), 2);
  auto op = scenes.LoadSceneAsync("First");
  while (!op->done())
    h.Frame();
  EXPECT_NE(h.engine().Find("Rebuilt"), nullptr);
  EXPECT_EQ(h.engine().Find("FirstRoot"), nullptr);
}

// Loading a scene twice with the harness: each load builds with the builder given for it.
TEST(EngineHarnessTest, ASecondLoadOfASceneUsesItsOwnBuilder) {
  EngineHarness h;
  std::string built;
  for (const std::string name : {"first", "second"}) {
    // The name is captured by value because the loop variable ends with each pass, while built
    // outlives the harness's use of it.
    h.LoadScene("S", [&built, name](Scene&) { built = name; });
    // S has to be gone before the next pass, so that the second LoadScene is a new load and has to
    // run a builder.
    auto op = h.engine().scenes().UnloadSceneAsync("S");
    while (!op->done())
      h.Frame();
  }
  EXPECT_EQ(built, "second");
}

TEST_F(SceneManagerTest, UnknownScenesAreReportedNotLoaded) {
  EXPECT_EQ(h.engine().scenes().LoadSceneAsync("Nowhere"), nullptr);
  // The message lists the registered names in order of registration, so a misspelt name can be
  // spotted from the log.
  EXPECT_TRUE(
      h.log().Contains("scene 'Nowhere' is not registered (registered: First, Second); "
                       "add it to the scene list in src/scenes/"));
  EXPECT_EQ(h.engine().scenes().LoadSceneAsync(7), nullptr);
  // First is registered but was never loaded, which is a different error from an unknown name.
  EXPECT_EQ(h.engine().scenes().UnloadSceneAsync("First"), nullptr);
  EXPECT_TRUE(h.log().Contains("cannot remove scene 'First': it is not loaded"));
}

}  // namespace
}  // namespace pursuit
