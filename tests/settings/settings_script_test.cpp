// The settings screen: the stored switches, the client id and the operator's pages.
#include "settings/settings_script.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "platform/debug_console.h"
#include "platform/text.h"
#include "platform/toggle.h"
#include "settings/player_pref_toggle_initializer.h"
#include "settings/preference_keys.h"

namespace pursuit {
namespace {

// Builds the settings screen with its two toggles and a debug console whose surface starts hidden.
// The raw pointers refer to objects in the scene that h runs, so they are valid only while that
// scene is loaded.
class SettingsScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.LoadScene("S", [&](Scene& s) {
      screen = &s.CreateRoot("menuSettings");
      settings = &screen->AddComponent<SettingsScript>();
      settings->discordUrl = "https://chat.example/invite";
      settings->termsAndConditionsUrl = "https://pursuit.example/terms";
      settings->privacyPolicyUrl = "https://pursuit.example/privacy";
      // The order of the keys fixes the indexes used by the tests: toggles[0] is vibrations and
      // toggles[1] the debugger.
      for (const char* key : {kVibrationsKey, kDebuggerKey}) {
        GameObject& o = screen->AddChild(key);
        toggles.push_back(&o.AddComponent<Toggle>());
        o.AddComponent<PlayerPrefToggleInitializer>().playerPrefString = key;
      }
      GameObject& console = s.CreateRoot("DebugConsole");
      auto& c = console.AddComponent<DebugConsole>();
      c.Surface = &console.AddChild("Surface").AddComponent<Text>();
      c.Surface->gameObject().SetActive(false);
    });
    h.Frame();
  }
  // Hides and shows the screen again, as leaving and reopening it does.
  void Reopen() {
    // Each change gets a frame of its own, so the scripts see the screen hidden before it is shown
    // again.
    screen->SetActive(false);
    h.Frame();
    screen->SetActive(true);
    h.Frame();
  }

  testing::EngineHarness h;
  GameObject* screen = nullptr;
  SettingsScript* settings = nullptr;
  std::vector<Toggle*> toggles;
};

TEST_F(SettingsScriptTest, TogglesShowTheStoredSwitchEachTimeTheScreenOpens) {
  struct Case {
    const char* name;
    std::int32_t vibrations;
    std::int32_t debugger;
    bool vibrationOn;
    bool debuggerOn;
  };
  // Only a stored 1 shows as on; the 2 in the second case must read as off. The cases share one
  // screen, so each also proves that the toggles drop the previous case's state.
  const Case cases[] = {
      {"both on", 1, 1, true, true},
      {"2 is not 1", 2, 0, false, false},
      {"only the console", 0, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.prefs().SetInt(kVibrationsKey, c.vibrations);
    h.prefs().SetInt(kDebuggerKey, c.debugger);
    Reopen();
    EXPECT_EQ(toggles[0]->isOn(), c.vibrationOn);
    EXPECT_EQ(toggles[1]->isOn(), c.debuggerOn);
  }
  // Showing the switch does not switch the console.
  EXPECT_FALSE(h.engine().FindObjectOfType<DebugConsole>()->Visible());
}

TEST_F(SettingsScriptTest, SwitchesAreStoredAndTheConsoleFollows) {
  settings->VibrateOnOff(false);
  settings->ShowHideDebugger(true);
  EXPECT_EQ(h.prefs().GetInt(kVibrationsKey), 0);
  EXPECT_EQ(h.prefs().GetInt(kDebuggerKey), 1);
  // The handlers were called directly, not through the toggles, so the toggles are checked after
  // reopening, when they take up the stored values.
  Reopen();
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->isOn());
  auto* console = h.engine().FindObjectOfType<DebugConsole>(true);
  EXPECT_TRUE(console->Visible());
  // A visible console takes in new log lines, with the level in brackets before the text.
  h.log().Info("a line for the console");
  EXPECT_NE(console->Surface->text.find("[info] a line for the console"), std::string::npos);
  settings->ShowHideDebugger(false);
  EXPECT_FALSE(console->Visible());
}

// Asking for the id when none is stored must not create the key; once one is stored, it comes back
// unchanged.
TEST_F(SettingsScriptTest, TheClientIdIsReadNeverMade) {
  EXPECT_EQ(settings->ClientID(), "");
  EXPECT_FALSE(h.prefs().HasKey(kClientIdKey));
  h.prefs().SetString(kClientIdKey, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(settings->ClientID(), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST_F(SettingsScriptTest, ThePagesOpenThroughTheDevice) {
  settings->Discord();
  settings->TermsAndConditions();
  settings->PrivacyPolicy();
  // Compares the whole list, so each page must open exactly once, in the order called, with the
  // address set in SetUp.
  EXPECT_EQ(h.device().openedUrls(), (std::vector<std::string>{"https://chat.example/invite",
                                                               "https://pursuit.example/terms",
                                                               "https://pursuit.example/privacy"}));
}

}  // namespace
}  // namespace pursuit
