/*
 * Keeps typed preferences in a map in memory and mirrors them to a JSON file. Construction checks
 * the path, removes leftovers of dead writers and fills the map; after that the getters read only
 * the map. An accepted set, or a delete that removes something, changes the map first and then
 * rewrites the whole file before returning. A failed write is logged and not thrown, so the map
 * can be ahead of the file until a later write succeeds.
 */
#include "platform/file_preference_store.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/debug_log.h"
#include "protocol/utf8_text.h"

namespace pursuit {
namespace {

// The file holds one object; each member is a key and an object naming the value's kind:
//   {"Vibrations": {"int": 1}, "ClientNick": {"string": "Ann"}, "Zoom": {"float": 16.5}}
constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kString = "string";

// The system may take fewer bytes than offered, so the loop resumes at the first unwritten one: if
// 60 of 100 are taken, the next call offers the remaining 40.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A signal that arrives before any byte is taken is no failure; the same range is offered
    // again.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A writer's temporary file is "<file>.tmp-<pid>"; one whose process is gone was left by a
// writer killed mid-write.
constexpr const char* kTempInfix = ".tmp-";

// Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH counts as gone: a
// refusal for lack of permission means the process is alive under another user, and its file must
// stay.
bool ProcessGone(const std::string& pidText) {
  // Digits only, so no minus sign can turn the number into a process group for kill. At most nine
  // of them, so the largest value, 999999999, fits both stol and pid_t.
  if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos ||
      pidText.size() > 9)
    return false;
  const pid_t pid = static_cast<pid_t>(std::stol(pidText));
  return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string Stamp() {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path file, DebugLog& log)
    : file_(std::move(file)), log_(log) {
  std::error_code ec;
  // A missing file passes this check, since a first run has none yet; only something that exists
  // and is not a regular file is refused.
  const auto status = std::filesystem::status(file_, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw std::runtime_error("preferences file " + file_.string() +
                             " is not a regular file; name a file with --prefs");
  // A bare file name has an empty parent path, which stands for the current directory.
  const auto folder = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, ec))
    throw std::runtime_error("the folder " + folder.string() + " of the preferences file " +
                             file_.string() + " does not exist; create it first");
  RemoveStaleTemporaries();
  Load();
}

void FilePreferenceStore::RemoveStaleTemporaries() {
  const auto folder = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  const std::string prefix = file_.filename().string() + kTempInfix;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty walk, not an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // For prefs.json, the name "prefs.json.tmp-4321" leaves "4321" to test. A leftover carrying
    // this process's own id is kept here and dealt with in Write.
    if (name.rfind(prefix, 0) == 0 && ProcessGone(name.substr(prefix.size())))
      std::filesystem::remove(entry.path(), ec);
  }
}

std::filesystem::path FilePreferenceStore::DefaultPath() {
  // A variable that is set but empty counts as unset.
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
  // The file is text from outside: a stray byte in a nickname costs that character only.
  const auto doc = nlohmann::json::parse(ToUtf8Text(bytes.str()), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    MoveAside("it is not a JSON object");
    return;
  }
  std::map<std::string, Value> loaded;
  std::vector<std::string> unreadable;
  for (const auto& [key, entry] : doc.items()) {
    if (auto value = ReadEntry(entry))
      loaded[key] = std::move(*value);
    else
      unreadable.push_back(key);
  }
  // The file still holds the unreadable entries, but the next Write builds it from this map alone
  // and drops them, so the copy has to be made now.
  values_ = std::move(loaded);
  if (!unreadable.empty())
    KeepCopyAside(unreadable);
}

std::optional<FilePreferenceStore::Value> FilePreferenceStore::ReadEntry(
    const nlohmann::json& entry) {
  // Exactly one member, so an entry can't claim two kinds at once.
  if (!entry.is_object() || entry.size() != 1)
    return std::nullopt;
  if (auto i = entry.find(kInt); i != entry.end() && i->is_number_integer()) {
    // Non-negative numbers are parsed as unsigned and must be compared that way before narrowing:
    // 4294967297 would otherwise be cut down to 1.
    if (i->is_number_unsigned())
      return i->get<std::uint64_t>() <= INT32_MAX
                 ? std::optional<Value>(static_cast<std::int32_t>(i->get<std::uint64_t>()))
                 : std::nullopt;
    const auto v = i->get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX)
      return std::nullopt;
    return static_cast<std::int32_t>(v);
  }
  if (auto f = entry.find(kFloat); f != entry.end() && f->is_number()) {
    const double v = f->get<double>();
    // Written as a negated comparison so that NaN fails too. A value such as 1e39 is a valid
    // double but beyond the float range, about 3.4e38.
    if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
      return std::nullopt;
    return static_cast<float>(v);
  }
  if (auto s = entry.find(kString); s != entry.end() && s->is_string())
    return s->get<std::string>();
  return std::nullopt;
}

void FilePreferenceStore::KeepCopyAside(const std::vector<std::string>& unreadable) {
  std::string keys;
  for (const auto& key : unreadable)
    keys += (keys.empty() ? "'" : ", '") + key + "'";
  // Copied, not renamed: the real file stays in place with its readable values.
  std::filesystem::path copy = file_;
  copy += ".corrupt-" + Stamp();
  std::error_code ec;
  std::filesystem::copy_file(file_, copy, std::filesystem::copy_options::overwrite_existing, ec);
  log_.Warning("preferences file " + file_.string() + ": the value of " + keys +
               " cannot be read and is left out; every other value is kept" +
               (ec ? " (no copy could be kept: " + ec.message() + ")"
                   : "; the file as it was is kept at " + copy.string()));
}

void FilePreferenceStore::MoveAside(const std::string& reason) {
  std::filesystem::path aside = file_;
  aside += ".corrupt-" + Stamp();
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
      // The nested braces build an object with one member, such as {"int": 1}, the shape ReadEntry
      // expects.
      doc[key] = {{kInt, *i}};
    } else if (const auto* f = std::get_if<float>(&value)) {
      doc[key] = {{kFloat, *f}};
    } else {
      doc[key] = {{kString, std::get<std::string>(value)}};
    }
  }
  const std::string bytes = doc.dump(2) + "\n";

  std::filesystem::path temp = file_;
  // The process id keeps two running programs from sharing a temporary file, and lets a later
  // start tell whether the writer is gone.
  temp += kTempInfix + std::to_string(::getpid());
  // Exclusively: a file of that name is a leftover of this process id (an earlier run killed
  // mid-write), never someone else's file to write through.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // Mode 0600 limits access to the owner, and the rename carries it over to the real file.
  int fd = ::open(temp.c_str(), kFlags, 0600);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0)
    fd = ::open(temp.c_str(), kFlags, 0600);
  if (fd < 0) {
    log_.Error("cannot write preferences to " + temp.string() + ": " + std::strerror(errno));
    return;
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the real name
  // pointing at an incomplete file.
  const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), file_.c_str()) != 0) {
    log_.Error("cannot write preferences to " + file_.string() + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return;
  }
  // The rename itself is durable once the folder is flushed.
  const auto dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  // A folder that can't be opened is no error here, because the new file is already in place under
  // its real name.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

bool FilePreferenceStore::HasKey(const std::string& key) const {
  return values_.count(key) != 0;
}

// Kinds are not converted: a key stored as the float 16.5 gives the fallback here, although HasKey
// reports it. The other getters work the same way.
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
  // Replaces the kind along with the value, so a key that held a string holds an integer from now
  // on.
  values_[key] = value;
  Write();
}

void FilePreferenceStore::SetFloat(const std::string& key, float value) {
  // The file is JSON, which has no infinity or NaN: such a value would come back unreadable.
  if (!std::isfinite(value)) {
    log_.Error("preference '" + key + "' not stored: " + std::to_string(value) +
               " is not a finite number");
    // A value stored earlier under this key stays, both in the map and in the file.
    return;
  }
  values_[key] = value;
  Write();
}

void FilePreferenceStore::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  Write();
}

void FilePreferenceStore::DeleteKey(const std::string& key) {
  // Deleting an absent key leaves the file untouched.
  if (values_.erase(key) != 0)
    Write();
}

// Setters have already written their changes, so this mainly gives a write that failed earlier
// another try.
void FilePreferenceStore::Save() {
  Write();
}

}  // namespace pursuit
