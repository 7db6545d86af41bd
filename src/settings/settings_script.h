// The settings screen's actions: the client id, the vibration and console switches, and the
// community and legal pages.
#pragma once

#include <string>

#include "platform/component.h"
#include "settings/label_attribute.h"

namespace pursuit {

class SettingsScript : public Component {
 public:
  // The operator's pages, from the configuration.
  static constexpr LabelAttribute kDiscordLabel{"Community chat invitation"};
  std::string discordUrl;
  static constexpr LabelAttribute kTermsLabel{"Terms and conditions"};
  std::string termsAndConditionsUrl;
  static constexpr LabelAttribute kPrivacyLabel{"Privacy policy"};
  std::string privacyPolicyUrl;

  // The stored client id; "" when none has been made (this makes none).
  std::string ClientID() const;
  void VibrateOnOff(bool state);
  void ShowHideDebugger(bool state);
  void Discord();
  void TermsAndConditions();
  void PrivacyPolicy();
};

}  // namespace pursuit
