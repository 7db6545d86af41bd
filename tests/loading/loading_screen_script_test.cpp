/*
 * Checks that LoadingScreenScript fills in the version and build texts under the two objects it is
 * given, with the references wired while the scene is built and the result read without running a
 * further frame.
 */
#include "loading/loading_screen_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "platform/text.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

TEST(LoadingScreenScriptTest, ShowsTheVersionAndTheBuildOnTheFirstLabelOfEachObject) {
  EngineHarness h;
  h.LoadScene("Loading", [](Scene& s) {
    GameObject& canvas = s.CreateRoot("Canvas");
    GameObject& version = canvas.AddChild("Version");
    version.AddChild("Caption").AddComponent<Text>().text = "-";
    // A second label keeps its "-", which shows that the search stops at the first one in child
    // order.
    version.AddChild("Second").AddComponent<Text>().text = "-";
    GameObject& build = canvas.AddChild("Build");
    // Here the label sits on the object itself, so the search must cover more than children.
    build.AddComponent<Text>();
    auto& script = canvas.AddComponent<LoadingScreenScript>();
    script.Version = &version;
    script.Build = &build;
  });
  // Already on the first frame drawn.
  EXPECT_EQ(h.engine().Find("Version/Caption")->GetComponent<Text>()->text, "1.03");
  EXPECT_EQ(h.engine().Find("Version/Second")->GetComponent<Text>()->text, "-");
  EXPECT_EQ(h.engine().Find("Build")->GetComponent<Text>()->text, "90");
}

}  // namespace
}  // namespace pursuit
