/*
 * Fills in missing preferences when the component wakes, then saves once for all of them. On later
 * runs the keys exist, so a switch the player has set to 0 stays 0.
 */
#include "settings/initial_player_prefs.h"

#include "platform/engine.h"
#include "settings/preference_keys.h"

namespace pursuit {

void InitialPlayerPrefs::Awake() {
  Initialize(kVibrationsKey, 1);
  Initialize(kDebuggerKey, 0);
  engine().preferences().Save();
}

// The type of the default picks the overload and so the stored type. A fraction needs the f
// suffix, as a plain double is ambiguous between the integer and float forms.
void InitialPlayerPrefs::Initialize(const std::string& preference, std::int32_t defaultValue) {
  PreferenceStore& store = engine().preferences();
  if (!store.HasKey(preference))
    store.SetInt(preference, defaultValue);
}

void InitialPlayerPrefs::Initialize(const std::string& preference, float defaultValue) {
  PreferenceStore& store = engine().preferences();
  if (!store.HasKey(preference))
    store.SetFloat(preference, defaultValue);
}

void InitialPlayerPrefs::Initialize(const std::string& preference,
                                    const std::string& defaultValue) {
  PreferenceStore& store = engine().preferences();
  if (!store.HasKey(preference))
    store.SetString(preference, defaultValue);
}

}  // namespace pursuit
