#include "platform/file_preference_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/debug_log.h"

namespace pursuit {
namespace {

// The file holds one object; each member is a key and an object naming the value's kind:
//   {"Vibrations": {"int": 1}, "ClientNick": {"string": "Ann"}, "Zoom": {"float": 16.5}}
constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path file, DebugLog& log)
    : file_(std::move(file)), log_(log) {
  Load();
}

std::filesystem::path FilePreferenceStore::DefaultPath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "pursuit" / "prefs.json";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "pursuit" / "prefs.json";
}

void FilePreferenceStore::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec))
    return;
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    MoveAside("it cannot be opened");
    return;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  in.close();
  const auto doc = nlohmann::json::parse(bytes.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    MoveAside("it is not a JSON object");
    return;
  }
  std::map<std::string, Value> loaded;
  for (const auto& [key, entry] : doc.items()) {
    if (!entry.is_object() || entry.size() != 1) {
      MoveAside("the value of '" + key + "' is not one typed value");
      return;
    }
    if (auto it = entry.find(kInt); it != entry.end() && it->is_number_integer()) {
      const auto v = it->get<std::int64_t>();
      if (v < INT32_MIN || v > INT32_MAX) {
        MoveAside("the integer under '" + key + "' is out of range");
        return;
      }
      loaded[key] = static_cast<std::int32_t>(v);
    } else if (auto f = entry.find(kFloat); f != entry.end() && f->is_number()) {
      loaded[key] = f->get<float>();
    } else if (auto s = entry.find(kString); s != entry.end() && s->is_string()) {
      loaded[key] = s->get<std::string>();
    } else {
      MoveAside("the value of '" + key + "' has no known kind");
      return;
    }
  }
  values_ = std::move(loaded);
}

void FilePreferenceStore::MoveAside(const std::string& reason) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::filesystem::path aside = file_;
  aside += ".corrupt-" + std::to_string(stamp);
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    log_.Warning("preferences file " + file_.string() + " is unreadable (" + reason +
                 ") and could not be moved aside (" + ec.message() +
                 "); starting with empty preferences");
  } else {
    log_.Warning("preferences file " + file_.string() + " is unreadable (" + reason +
                 "); moved it to " + aside.string() + " and starting with empty preferences");
  }
  values_.clear();
}

void FilePreferenceStore::Write() {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      doc[key] = {{kInt, *i}};
    } else if (const auto* f = std::get_if<float>(&value)) {
      doc[key] = {{kFloat, *f}};
    } else {
      doc[key] = {{kString, std::get<std::string>(value)}};
    }
  }
  const std::string bytes = doc.dump(2) + "\n";

  std::error_code ec;
  if (file_.has_parent_path())
    std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::path temp = file_;
  temp += ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    log_.Error("cannot write preferences to " + temp.string() + ": " + std::strerror(errno));
    return;
  }
  const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
    log_.Error("cannot write preferences to " + file_.string() + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return;
  }
  // The rename itself is durable once the folder is flushed.
  const auto dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

bool FilePreferenceStore::HasKey(const std::string& key) const {
  return values_.count(key) != 0;
}

std::int32_t FilePreferenceStore::GetInt(const std::string& key, std::int32_t fallback) const {
  auto it = values_.find(key);
  if (it == values_.end())
    return fallback;
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : fallback;
}

float FilePreferenceStore::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end())
    return fallback;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : fallback;
}

std::string FilePreferenceStore::GetString(const std::string& key,
                                           const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end())
    return fallback;
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : fallback;
}

void FilePreferenceStore::SetInt(const std::string& key, std::int32_t value) {
  values_[key] = value;
  Write();
}

void FilePreferenceStore::SetFloat(const std::string& key, float value) {
  values_[key] = value;
  Write();
}

void FilePreferenceStore::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  Write();
}

void FilePreferenceStore::DeleteKey(const std::string& key) {
  if (values_.erase(key) != 0)
    Write();
}

void FilePreferenceStore::Save() {
  Write();
}

}  // namespace pursuit
