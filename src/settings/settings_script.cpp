/*
 * Carries out the settings screen's actions. Each switch is stored as 1 or 0 and saved at once, so
 * the choice does not depend on a later save; the page buttons hand their configured address to
 * the device.
 */
#include "settings/settings_script.h"

#include "platform/debug_console.h"
#include "platform/engine.h"
#include "settings/preference_keys.h"

namespace pursuit {

std::string SettingsScript::ClientID() const {
  return engine().preferences().GetString(kClientIdKey);
}

void SettingsScript::VibrateOnOff(bool state) {
  PreferenceStore& prefs = engine().preferences();
  prefs.SetInt(kVibrationsKey, state ? 1 : 0);
  prefs.Save();
}

void SettingsScript::ShowHideDebugger(bool state) {
  PreferenceStore& prefs = engine().preferences();
  prefs.SetInt(kDebuggerKey, state ? 1 : 0);
  prefs.Save();
  // The choice is already saved by now, so it is kept even when no console is found.
  if (DebugConsole* console = engine().FindObjectOfType<DebugConsole>(true))
    console->SetVisible(state);
}

void SettingsScript::Discord() {
  engine().device().OpenUrl(discordUrl);
}
void SettingsScript::TermsAndConditions() {
  engine().device().OpenUrl(termsAndConditionsUrl);
}
void SettingsScript::PrivacyPolicy() {
  engine().device().OpenUrl(privacyPolicyUrl);
}

}  // namespace pursuit
