#include "loading/scene_loader_reference.h"

#include <gtest/gtest.h>

#include "platform/button.h"
#include "scene_change_fixture.h"

namespace pursuit {
namespace {

using testing::SceneChangeTest;

// A control of the old scene asks for the change; it goes on after that scene is gone.
TEST_F(SceneChangeTest, AReferenceStartsTheChangeOnTheLoaderInBothForms) {
  Button& button = h.engine().Find("OldContent")->AddComponent<Button>();
  const SceneLoaderReference reference(h.engine());
  button.onClick.Add([reference] { reference.LoadScene("New", "Loading"); });
  button.onClick.Invoke();
  EXPECT_EQ(button.RunningTaskCount(), 0u);
  EXPECT_EQ(loader->RunningTaskCount(), 1u);
  EXPECT_EQ(FramesUntilChanged(), 10);

  reference.LoadScene(3, kLoading);  // "Other"
  h.Frame(10);
  EXPECT_EQ(Loaded(), (std::vector<std::string>{"Other"}));
}

}  // namespace
}  // namespace pursuit
