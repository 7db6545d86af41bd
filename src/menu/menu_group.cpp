/*
 * Gathers the tagged children at start, before the startup screen is shown, because SwitchMenu
 * hides only what is in that list. Children added later are managed only after another
 * UpdateMenuList.
 */
#include "menu/menu_group.h"

#include "platform/game_object.h"

namespace pursuit {

std::vector<GameObject*> MenuGroup::Menus() const {
  std::vector<GameObject*> out;
  for (GameObject* m : menus) {
    if (m)
      out.push_back(m);
  }
  return out;
}

void MenuGroup::UpdateMenuList() {
  menus.clear();
  for (const auto& child : gameObject().children()) {
    if (child->tag == kMenuTag)
      menus.push_back(child.get());
  }
}

void MenuGroup::SwitchMenu(GameObject* newMenu) {
  for (GameObject* menu : menus)
    menu->SetActive(false);
  if (!newMenu)
    return;
  newMenu->SetActive(true);
  currentMenu = newMenu;
}

void MenuGroup::Start() {
  UpdateMenuList();
  if (startupMenu)
    SwitchMenu(startupMenu);
}

}  // namespace pursuit
