// Preferences in the page's localStorage, one entry per key under "pursuit.pref.", each value
// written with its kind ("i:7", "f:0.5", "s:text") so a key of another kind reads as missing.
#pragma once

#include "platform/preference_store.h"

namespace pursuit {

class WebPreferenceStore final : public PreferenceStore {
 public:
  bool HasKey(const std::string& key) const override;
  std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0) const override;
  float GetFloat(const std::string& key, float fallback = 0) const override;
  std::string GetString(const std::string& key, const std::string& fallback = "") const override;
  void SetInt(const std::string& key, std::int32_t value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  // localStorage keeps every write at once.
  void Save() override {}
};

}  // namespace pursuit
