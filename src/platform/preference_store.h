// Values kept on the device across runs: 32-bit integers, 32-bit floats and strings by key.
#pragma once

#include <cstdint>
#include <string>

namespace pursuit {

// A missing key, or a key of another kind, reads as 0 or the empty string. Writes are kept
// without an explicit Save(); Save() makes sure everything written so far is on disk.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual bool HasKey(const std::string& key) const = 0;
  virtual std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0) const = 0;
  virtual float GetFloat(const std::string& key, float fallback = 0) const = 0;
  virtual std::string GetString(const std::string& key, const std::string& fallback = "") const = 0;
  virtual void SetInt(const std::string& key, std::int32_t value) = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void Save() = 0;
};

}  // namespace pursuit
