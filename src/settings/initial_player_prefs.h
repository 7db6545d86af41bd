// Writes the first-run defaults of the switches, never overwriting a value already stored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/component.h"

namespace pursuit {

// Sits in the start-up scene, so it runs before anything reads a switch.
class InitialPlayerPrefs : public Component {
 public:
  // Writes the default under the key unless the store has a value there. No save.
  void Initialize(const std::string& preference, std::int32_t defaultValue);
  void Initialize(const std::string& preference, float defaultValue);
  void Initialize(const std::string& preference, const std::string& defaultValue);

 protected:
  void Awake() override;
};

}  // namespace pursuit
