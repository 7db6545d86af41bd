// The id labels of the settings screen read the stored client id and the device's identifier
// each time they are shown, and make nothing.
#include "menu/user_id_label.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "menu/device_id_label.h"
#include "platform/text.h"
#include "settings/preference_keys.h"

namespace pursuit {
namespace {

TEST(UserIDLabelTest, ShowsTheStoredIdsEachTimeItIsShown) {
  testing::EngineHarness h;
  Text* user = nullptr;
  Text* device = nullptr;
  GameObject* screen = nullptr;
  h.LoadScene("S", [&](Scene& s) {
    screen = &s.CreateRoot("Screen");
    GameObject& u = screen->AddChild("UserIDLabel");
    user = &u.AddComponent<Text>();
    u.AddComponent<UserIDLabel>();
    GameObject& d = screen->AddChild("DeviceIDLabel");
    device = &d.AddComponent<Text>();
    d.AddComponent<DeviceIDLabel>();
  });
  EXPECT_EQ(user->text, "");
  EXPECT_FALSE(h.prefs().HasKey(kClientIdKey));
  EXPECT_EQ(device->text, "headless-device");
  h.prefs().SetString(kClientIdKey, "0f8fad5b-d9cb-469f-a165-70867728950e");
  screen->SetActive(false);
  screen->SetActive(true);
  EXPECT_EQ(user->text, "0f8fad5b-d9cb-469f-a165-70867728950e");
}

}  // namespace
}  // namespace pursuit
