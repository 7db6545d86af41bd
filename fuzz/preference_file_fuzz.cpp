// libFuzzer target: arbitrary bytes as the preference file. Opening never fails; what was read
// survives a save and a second opening unchanged, and that second opening finds nothing wrong.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "platform/file_preference_store.h"
#include "protocol/utf8_text.h"

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
}

// A folder of this process's own, in memory where there is one (every write is flushed).
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    auto f = base / ("pursuit-prefs-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pursuit;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    std::filesystem::remove(entry.path(), ec);
  const auto file = Folder() / "prefs.json";
  std::ofstream(file, std::ios::binary) << bytes;

  // The keys the file names, where it is an object, beside the client's own.
  std::vector<std::string> keys = {"ClientID", "ClientNick", "Vibrations", "Debugger"};
  const auto doc = nlohmann::json::parse(ToUtf8Text(bytes), nullptr, false);
  if (doc.is_object()) {
    for (const auto& [key, value] : doc.items())
      keys.push_back(key);
  }

  DebugLog log(16, false);
  FilePreferenceStore first(file, log);
  first.Save();
  DebugLog again(16, false);
  FilePreferenceStore second(file, again);
  Require(again.Entries().empty());
  for (const std::string& key : keys) {
    Require(first.HasKey(key) == second.HasKey(key));
    Require(first.GetInt(key, -7) == second.GetInt(key, -7));
    Require(first.GetFloat(key, -7) == second.GetFloat(key, -7));
    Require(first.GetString(key, "-") == second.GetString(key, "-"));
  }

  // The same bytes typed as a nickname: stored as text, read back as that text.
  const std::string nick = ToUtf8Text(bytes);
  second.SetString("ClientNick", nick);
  DebugLog third(16, false);
  Require(FilePreferenceStore(file, third).GetString("ClientNick") == nick);
  Require(third.Entries().empty());
  return 0;
}
