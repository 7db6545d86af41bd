// The screen switcher: its screens are the children tagged "Menu", one shown at a time.
#include "menu/menu_group.h"

#include <gtest/gtest.h>

#include "engine_harness.h"

namespace pursuit {
namespace {

TEST(MenuGroupTest, ShowsOneScreenAndKeepsTheCurrentOneOnAnEmptySwitch) {
  testing::EngineHarness h;
  MenuGroup* group = nullptr;
  GameObject *a = nullptr, *b = nullptr, *other = nullptr, *outside = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    GameObject& root = s.CreateRoot("Group");
    group = &root.AddComponent<MenuGroup>();
    a = &root.AddChild("A");
    b = &root.AddChild("B");
    other = &root.AddChild("NotAScreen");
    // Only tagged children count as screens. The third child stays untagged to show that switching
    // leaves it alone.
    a->tag = b->tag = MenuGroup::kMenuTag;
    outside = &s.CreateRoot("Outside");
    outside->SetActive(false);
    group->startupMenu = b;
  });
  h.Frame();
  EXPECT_EQ(group->Menus(), (std::vector<GameObject*>{a, b}));
  EXPECT_FALSE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(group->CurrentMenu(), b);
  // A switch to null hides the shown screen, yet CurrentMenu goes on naming it.
  group->SwitchMenu(nullptr);
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(other->activeSelf());
  EXPECT_EQ(group->CurrentMenu(), b);
  // The target need not be one of the group's own screens: an object outside is activated and
  // becomes the current one.
  group->SwitchMenu(outside);
  EXPECT_TRUE(outside->activeSelf());
  EXPECT_EQ(group->CurrentMenu(), outside);
}

}  // namespace
}  // namespace pursuit
