#include "loading/scene_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "loading/i_react_after_load.h"
#include "scene_change_fixture.h"

namespace pursuit {
namespace {

using testing::Preparing;
using testing::SceneChangeTest;
using Names = std::vector<std::string>;

// Records the after-load notice, and whether the loading scene was still there at the time.
class Notified : public Component, public IReactAfterLoad {
 public:
  Notified(std::vector<std::string>& record, bool& loadingGone)
      : record_(record), loadingGone_(loadingGone) {}
  void LoadFinished() override {
    record_.push_back(gameObject().name);
    loadingGone_ = engine().scenes().GetSceneByName("Loading") == nullptr;
  }

 private:
  std::vector<std::string>& record_;
  bool& loadingGone_;
};

class Failing : public Component, public IReactAfterLoad {
 public:
  void LoadFinished() override { throw std::runtime_error("camera missing"); }
};

TEST_F(SceneChangeTest, WeightsAreNormalisedBySumOfTheRawWeights) {
  loader->SetWeights(1, 2, 5);
  EXPECT_EQ(loader->TotalWeight(), 8.0f);
  EXPECT_EQ(loader->UnloadSceneWeight(), 0.125f);
  EXPECT_EQ(loader->LoadSceneWeight(), 0.25f);
  EXPECT_EQ(loader->OnLoadWeight(), 0.625f);
}

// The progress through the three phases, frame by frame, for both forms of the request.
TEST_F(SceneChangeTest, ProgressRunsThroughThePhasesAndTheLoadingSceneComesFirst) {
  loader->SetWeights(1, 2, 5);
  const float U = loader->UnloadSceneWeight();
  const float L = loader->LoadSceneWeight();
  const float third = 1.0f / 3;
  const float twoThirds = third + 1.0f / 3;
  loader->progress = 0.5f;
  loader->LoadScene("New", "Loading");
  EXPECT_EQ(loader->progress, 0.0f);

  std::vector<float> progress;
  std::vector<Names> loaded;
  for (int n = 0; n < 10; ++n) {
    h.Frame();
    progress.push_back(loader->progress);
    loaded.push_back(Loaded());
  }
  // Loading scene in (3 frames); the removal and the load run side by side, the load writing
  // last each frame (3 frames); the get-ready phase finds nothing to wait for and writes 1 at
  // once; the change task sees it next frame and removes the loading scene (3 frames).
  const std::vector<float> expected{0, 0, 0, U, U + third * L, U + twoThirds * L, 1, 1, 1, 1};
  EXPECT_EQ(progress, expected);
  EXPECT_EQ(loaded[2], (Names{"Old", "Loading"}));
  EXPECT_EQ(loaded[5], (Names{"Loading", "New"}));
  EXPECT_EQ(loaded[8], (Names{"Loading", "New"}));
  EXPECT_EQ(loaded[9], (Names{"New"}));
  EXPECT_EQ(h.engine().scenes().GetActiveScene()->name(), "New");
  EXPECT_EQ(loader->gameObject().Path(), "DontDestroyOnLoad/SceneLoader");
  EXPECT_EQ(loader->RunningTaskCount(), 0u);
}

TEST_F(SceneChangeTest, TheIndexFormChangesAlikeAndTheNextChangeRemovesTheNewScene) {
  loader->StartTask(loader->LoadSceneCoroutine(kNew, kLoading));
  EXPECT_EQ(FramesUntilChanged(), 10);
  // A second change starts again from 0 and removes the scene the first one loaded.
  loader->LoadScene("Other", "Loading");
  EXPECT_EQ(loader->progress, 0.0f);
  h.Frame(10);
  EXPECT_EQ(Loaded(), (Names{"Other"}));
  EXPECT_EQ(loader->progress, 1.0f);
}

TEST_F(SceneChangeTest, AChangeAskedForWhileOneRunsIsRefusedAndTheFirstEnds) {
  // A double tap: the second request comes a frame or a few after the first, in either form.
  loader->LoadScene("New", "Loading");
  h.Frame();
  loader->StartTask(loader->LoadSceneCoroutine(kNew, kLoading));
  h.Frame(4);
  loader->LoadScene("Other", "Loading");
  h.Frame(20);
  EXPECT_EQ(Loaded(), (Names{"New"}));
  EXPECT_EQ(loader->progress, 1.0f);
  EXPECT_TRUE(h.log().Contains("scene change to index 2 refused: another change is under way"));
  EXPECT_TRUE(h.log().Contains("scene change to 'Other' refused: another change is under way"));
  // Once the loading scene has gone, the next change goes ahead.
  loader->LoadScene("Other", "Loading");
  h.Frame(10);
  EXPECT_EQ(Loaded(), (Names{"Other"}));
}

TEST_F(SceneChangeTest, LoadRequiringComponentsAreClampedAndWeightedByTheirEstimates) {
  std::vector<Preparing*> parts;
  buildNew = [&](Scene& s) {
    GameObject& root = s.CreateRoot("Parts");
    parts.push_back(&root.AddComponent<Preparing>(2.0f, 1.5f));                 // counts as 1
    parts.push_back(&root.AddChild("B").AddComponent<Preparing>(1.0f, -0.2f));  // as 0
    parts.push_back(&root.AddChild("C").AddComponent<Preparing>(0.0f, 0.3f));   // adds nothing
    GameObject& hidden = root.AddChild("Hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Preparing>(5.0f, 0.0f);  // on an inactive object: not waited for
  };
  const float U = loader->UnloadSceneWeight();
  const float L = loader->LoadSceneWeight();
  const float O = loader->OnLoadWeight();
  loader->LoadScene("New", "Loading");
  h.Frame(7);
  const float f = 2.0f / 3.0f;
  EXPECT_EQ(loader->progress, U + (L + f * O));
  h.Frame(20);
  EXPECT_EQ(loader->progress, U + (L + f * O));
  EXPECT_TRUE(IsLoaded("Loading"));

  parts[1]->Set(1);
  h.Frame();
  EXPECT_EQ(loader->progress, 1.0f);  // component C's 0.3 does not hold it back
  EXPECT_EQ(FramesUntilChanged(), 3);
}

TEST_F(SceneChangeTest, ComponentsReadyAtTheFirstLookCostNoWaitFrame) {
  buildNew = [](Scene& s) {
    s.CreateRoot("A").AddComponent<Preparing>(1.0f, 1.0f);
    s.CreateRoot("B").AddComponent<Preparing>(3.0f, 2.0f);
  };
  loader->LoadScene("New", "Loading");
  h.Frame(7);
  EXPECT_EQ(loader->progress, 1.0f);
  EXPECT_EQ(FramesUntilChanged(), 3);
}

// Every change ends, also where the formula of the final value would miss 1.
TEST_F(SceneChangeTest, EveryChangeEnds) {
  struct Case {
    const char* what;
    float u, l, o;
    std::vector<float> estimates;
  };
  const std::vector<Case> cases{
      {"weights whose normalised sum rounds below 1", 0.1f, 0.1f, 0.1f, {1}},
      {"estimates that sum to 0", 0.2f, 0.5f, 0.3f, {0, 0}},
      {"no weight on getting ready", 1, 1, 0, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    buildNew = [&](Scene& s) {
      for (float e : c.estimates)
        s.CreateRoot("Part").AddComponent<Preparing>(e, 1.0f);
    };
    loader->SetWeights(c.u, c.l, c.o);
    loader->LoadScene("New", "Loading");
    EXPECT_EQ(FramesUntilChanged(), 10);
    EXPECT_EQ(loader->progress, 1.0f);
    loader->LoadScene("Other", "Loading");  // away again for the next case
    h.Frame(10);
    ASSERT_EQ(Loaded(), (Names{"Other"}));
  }
}

TEST_F(SceneChangeTest, TheChangeWaitsForComponentsEvenWhereTheirPhaseHasNoWeight) {
  // With o = 0 the waiting value U + L is 1 already; the change must still wait.
  loader->SetWeights(1, 1, 0);
  Preparing* part = nullptr;
  buildNew = [&](Scene& s) { part = &s.CreateRoot("Part").AddComponent<Preparing>(1.0f, 0.5f); };
  loader->LoadScene("New", "Loading");
  h.Frame(30);
  EXPECT_TRUE(IsLoaded("Loading"));
  EXPECT_LT(loader->progress, 1.0f);
  part->Set(1);
  EXPECT_EQ(FramesUntilChanged(), 4);
}

TEST_F(SceneChangeTest, AComponentDestroyedWhileWaitedForCountsAsReady) {
  Preparing* part = nullptr;
  buildNew = [&](Scene& s) {
    s.CreateRoot("Stays").AddComponent<Preparing>(1.0f, 1.0f);
    part = &s.CreateRoot("Goes").AddComponent<Preparing>(1.0f, 0.0f);
  };
  loader->LoadScene("New", "Loading");
  h.Frame(10);
  EXPECT_TRUE(IsLoaded("Loading"));
  part->gameObject().Destroy();
  EXPECT_GT(FramesUntilChanged(), 0);
  EXPECT_EQ(loader->progress, 1.0f);
}

TEST_F(SceneChangeTest, TheNoticeReachesInactiveObjectsInHierarchyOrderOnceTheLoadingSceneIsGone) {
  std::vector<std::string> record;
  bool loadingGone = false;
  buildNew = [&](Scene& s) {
    GameObject& first = s.CreateRoot("First");
    first.AddComponent<Notified>(record, loadingGone);
    GameObject& asleep = first.AddChild("Asleep");
    asleep.SetActive(false);
    asleep.AddComponent<Notified>(record, loadingGone);
    s.CreateRoot("Second").AddComponent<Notified>(record, loadingGone);
  };
  loader->LoadScene("New", "Loading");
  h.Frame(9);
  EXPECT_TRUE(record.empty());
  h.Frame();
  EXPECT_EQ(record, (std::vector<std::string>{"First", "Asleep", "Second"}));
  EXPECT_TRUE(loadingGone);
}

TEST_F(SceneChangeTest, AFailingNoticeStopsAtItsComponentAndIsLogged) {
  std::vector<std::string> record;
  bool loadingGone = false;
  buildNew = [&](Scene& s) {
    s.CreateRoot("Before").AddComponent<Notified>(record, loadingGone);
    s.CreateRoot("Broken").AddComponent<Failing>();
    s.CreateRoot("After").AddComponent<Notified>(record, loadingGone);
  };
  loader->LoadScene("New", "Loading");
  EXPECT_EQ(FramesUntilChanged(), 10);
  EXPECT_EQ(record, (std::vector<std::string>{"Before"}));
  EXPECT_TRUE(h.log().Contains("camera missing"));
}

TEST_F(SceneChangeTest, ASceneThatIsNotInTheListAbandonsTheChangeBeforeAnything) {
  for (auto request : {+[](SceneLoader& l) { l.LoadScene("Nowhere", "Loading"); },
                       +[](SceneLoader& l) { l.LoadScene("New", "Nowhere"); },
                       +[](SceneLoader& l) { l.LoadScene(7, kLoading); }}) {
    loader->progress = 1;
    request(*loader);
    h.Frame(10);
    EXPECT_EQ(Loaded(), (Names{"Old"}));
    EXPECT_EQ(loader->progress, 1.0f);
  }
  EXPECT_TRUE(h.log().Contains(
      "scene change abandoned: scene 'Nowhere' is not registered; add it to the scene list in "
      "src/scenes/"));
  EXPECT_TRUE(h.log().Contains("scene change abandoned: scene index 7 is not registered"));
}

// The start-up: the loader in the first scene changes to its first scene on its own, removing
// the start-up scene by its index and staying itself.
TEST(SceneLoaderStartupTest, TheFirstChangeRemovesTheStartupSceneAndKeepsTheLoader) {
  testing::EngineHarness h;
  SceneManager& scenes = h.engine().scenes();
  scenes.SetOperationFrames(3);
  scenes.Register("Startup", [](Scene& s) {
    auto& loader = s.CreateRoot("SceneLoader").AddComponent<SceneLoader>();
    loader.firstScene = "First";
    loader.firstLoadingScreen = "Loading";
    s.CreateRoot("Splash");
  });
  scenes.Register("Loading", [](Scene& s) { s.CreateRoot("LoadingContent"); });
  scenes.Register("First", [](Scene& s) { s.CreateRoot("FirstContent"); });
  scenes.LoadSceneAsync(0);
  h.Frame(3);
  EXPECT_TRUE(h.log().Contains("TRACK Done"));
  h.Frame(10);
  ASSERT_EQ(scenes.LoadedScenes().size(), 1u);
  EXPECT_EQ(scenes.LoadedScenes().front()->name(), "First");
  EXPECT_EQ(h.engine().Find("Splash"), nullptr);
  ASSERT_NE(h.engine().Find("SceneLoader"), nullptr);
  EXPECT_EQ(&SceneLoader::Instance(h.engine()),
            h.engine().Find("SceneLoader")->GetComponent<SceneLoader>());
  EXPECT_FALSE(h.log().Contains("Creating new singleton"));
}

TEST(SceneLoaderStartupTest, ALoaderMadeOnDemandChangesNothing) {
  testing::EngineHarness h;
  SceneLoader& loader = SceneLoader::Instance(h.engine());
  h.Frame(5);
  EXPECT_EQ(loader.RunningTaskCount(), 0u);
  EXPECT_TRUE(h.engine().scenes().LoadedScenes().empty());
  EXPECT_EQ(SceneLoader::Version, "1.03");
  EXPECT_EQ(SceneLoader::Build, "90");
}

}  // namespace
}  // namespace pursuit
