/*
 * Checks that loading a scene with InitialPlayerPrefs fills in missing preferences and leaves
 * stored ones alone. Each test prepares the harness's preferences, loads the scene through
 * LoadStartup and then reads the values back, in one case through a second store on the same file.
 */
#include "settings/initial_player_prefs.h"

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "settings/preference_keys.h"

namespace pursuit {
namespace {

using testing::EngineHarness;

// The returned component belongs to the harness's scene, so the reference must not outlive h.
InitialPlayerPrefs& LoadStartup(EngineHarness& h) {
  InitialPlayerPrefs* prefs = nullptr;
  h.LoadScene("Startup", [&](Scene& s) {
    prefs = &s.CreateRoot("InitialPlayerPrefs").AddComponent<InitialPlayerPrefs>();
  });
  return *prefs;
}

TEST(InitialPlayerPrefsTest, TheFirstRunStoresAndSavesTheDefaults) {
  EngineHarness h;
  LoadStartup(h);
  // What the next run will read from the file.
  FilePreferenceStore next(h.prefs().path(), h.log());
  EXPECT_TRUE(next.HasKey(kVibrationsKey));
  EXPECT_EQ(next.GetInt(kVibrationsKey), 1);
  EXPECT_TRUE(next.HasKey(kDebuggerKey));
  EXPECT_EQ(next.GetInt(kDebuggerKey), 0);
  EXPECT_FALSE(next.HasKey(kClientIdKey));
  EXPECT_FALSE(next.HasKey(kClientNickKey));
}

TEST(InitialPlayerPrefsTest, ALaterRunKeepsThePlayersChoices) {
  EngineHarness h;
  h.prefs().SetInt(kVibrationsKey, 0);
  h.prefs().SetInt(kDebuggerKey, 1);
  LoadStartup(h);
  EXPECT_EQ(h.prefs().GetInt(kVibrationsKey), 0);
  EXPECT_EQ(h.prefs().GetInt(kDebuggerKey), 1);
}

TEST(InitialPlayerPrefsTest, InitializeWritesEachKindOnlyWhereNothingIsStored) {
  EngineHarness h;
  InitialPlayerPrefs& prefs = LoadStartup(h);
  h.prefs().SetString("Taken", "kept");
  // The key holds a string and the default is an int: presence alone decides, not the type.
  prefs.Initialize("Taken", 5);
  prefs.Initialize("Count", 5);
  prefs.Initialize("Ratio", 0.5f);
  prefs.Initialize("Name", std::string("anonymous"));
  EXPECT_EQ(h.prefs().GetString("Taken"), "kept");
  EXPECT_EQ(h.prefs().GetInt("Count"), 5);
  EXPECT_EQ(h.prefs().GetFloat("Ratio"), 0.5f);
  EXPECT_EQ(h.prefs().GetString("Name"), "anonymous");
}

}  // namespace
}  // namespace pursuit
