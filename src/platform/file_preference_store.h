// Preferences kept in a JSON file; every write replaces the file atomically.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/preference_store.h"

namespace pursuit {

class DebugLog;

// Each write goes to a temporary file next to the real one, is flushed to the disk and then
// renamed over it, so a crash at any moment leaves either the old or the new file; temporary
// files of writers killed mid-write are removed at the next start. A file that cannot be read
// at all is moved aside (its name gains ".corrupt-" and a time stamp) with a warning, and the
// store starts empty; a file with some unreadable values keeps every other value, and a copy of
// it is kept under the same kind of name.
class FilePreferenceStore final : public PreferenceStore {
 public:
  // Throws std::runtime_error when the path names something other than a regular file or its
  // folder does not exist (the store never creates folders).
  FilePreferenceStore(std::filesystem::path file, DebugLog& log);

  // $XDG_CONFIG_HOME/pursuit/prefs.json, or ~/.config/pursuit/prefs.json; its folder is the
  // caller's to create.
  static std::filesystem::path DefaultPath();

  bool HasKey(const std::string& key) const override;
  std::int32_t GetInt(const std::string& key, std::int32_t fallback = 0) const override;
  float GetFloat(const std::string& key, float fallback = 0) const override;
  std::string GetString(const std::string& key, const std::string& fallback = "") const override;
  void SetInt(const std::string& key, std::int32_t value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  void Save() override;

  const std::filesystem::path& path() const { return file_; }

 private:
  using Value = std::variant<std::int32_t, float, std::string>;

  void RemoveStaleTemporaries();
  void Load();
  static std::optional<Value> ReadEntry(const nlohmann::json& entry);
  void KeepCopyAside(const std::vector<std::string>& unreadable);
  void MoveAside(const std::string& reason);
  void Write();

  std::filesystem::path file_;
  DebugLog& log_;
  std::map<std::string, Value> values_;
};

}  // namespace pursuit
