// Scenes for scene-change tests: "Old" (shown, holding the loader), "Loading" and "New", whose
// content each test chooses; loads and removals take three frames, as on the headless device.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "loading/i_require_load.h"
#include "loading/scene_loader.h"

namespace pursuit::testing {

// A component the loader waits for, reporting what the test sets.
class Preparing : public Component, public IRequireLoad {
 public:
  Preparing(float estimate, float progress) : estimate_(estimate), progress_(progress) {}
  float EstimatedLoadTime() const override { return estimate_; }
  float Progress() const override { return progress_; }
  void Set(float progress) { progress_ = progress; }

 private:
  float estimate_;
  float progress_;
};

class SceneChangeTest : public ::testing::Test {
 protected:
  static constexpr int kOld = 0;
  static constexpr int kLoading = 1;
  static constexpr int kNew = 2;

  void SetUp() override {
    SceneManager& scenes = h.engine().scenes();
    scenes.SetOperationFrames(3);
    scenes.Register("Old", [this](Scene& s) {
      loader = &s.CreateRoot("SceneLoader").AddComponent<SceneLoader>();
      s.CreateRoot("OldContent");
    });
    scenes.Register("Loading", [](Scene& s) { s.CreateRoot("LoadingContent"); });
    scenes.Register("New", [this](Scene& s) {
      s.CreateRoot("NewContent");
      if (buildNew)
        buildNew(s);
    });
    scenes.Register("Other", [](Scene& s) { s.CreateRoot("OtherContent"); });
    auto op = scenes.LoadSceneAsync("Old");
    while (!op->done())
      h.Frame();
  }

  std::vector<std::string> Loaded() {
    std::vector<std::string> names;
    for (const Scene* s : h.engine().scenes().LoadedScenes())
      names.push_back(s->name());
    return names;
  }
  bool IsLoaded(const std::string& name) {
    return h.engine().scenes().GetSceneByName(name) != nullptr;
  }
  // Runs frames until the loading scene has come and gone, at most `limit`.
  int FramesUntilChanged(int limit = 100) {
    for (int n = 1; n <= limit; ++n) {
      h.Frame();
      if (Loaded() == std::vector<std::string>{"New"})
        return n;
    }
    return -1;
  }

  EngineHarness h;
  SceneLoader* loader = nullptr;
  std::function<void(Scene&)> buildNew;
};

}  // namespace pursuit::testing
