// Switches between the menu's screens: the direct children of its element tagged "Menu".
#pragma once

#include <vector>

#include "platform/component.h"

namespace pursuit {

class MenuGroup : public Component {
 public:
  static constexpr const char* kMenuTag = "Menu";

  // Shown when the group starts; may be empty.
  GameObject* startupMenu = nullptr;

  GameObject* CurrentMenu() const { return currentMenu; }
  const std::vector<GameObject*>& Menus() const { return menus; }

  void UpdateMenuList();
  // Hides every managed screen, then shows newMenu (even one outside the group) and makes it
  // current. An empty newMenu hides everything and keeps the current screen as it was.
  void SwitchMenu(GameObject* newMenu);

 protected:
  void Start() override;

 private:
  GameObject* currentMenu = nullptr;
  std::vector<GameObject*> menus;
};

}  // namespace pursuit
