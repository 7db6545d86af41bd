// Switches between the menu's screens: the direct children of its element tagged "Menu".
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"

namespace pursuit {

class MenuGroup : public Component {
 public:
  static constexpr const char* kMenuTag = "Menu";

  // Shown when the group starts; may be empty.
  Handle<GameObject> startupMenu;

  GameObject* CurrentMenu() const { return currentMenu; }
  // The managed screens that still exist.
  std::vector<GameObject*> Menus() const;

  void UpdateMenuList();
  // Hides every managed screen, then shows newMenu (even one outside the group) and makes it
  // current. An empty newMenu hides everything and keeps the current screen as it was.
  void SwitchMenu(GameObject* newMenu);

 protected:
  void Start() override;

 private:
  Handle<GameObject> currentMenu;
  std::vector<Handle<GameObject>> menus;
};

}  // namespace pursuit
