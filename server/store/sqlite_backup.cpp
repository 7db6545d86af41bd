/*
 * Writes a whole copy of an open SQLite database beside its file, then deletes the oldest copies
 * beyond the kept number. The pages go to a .partial name, which a rename turns into the final
 * one, and only then are old copies pruned, so a failed copy throws with every earlier one still
 * in place. Pruning relies on the time in the name, since it sorts by path alone.
 */
#include "store/sqlite_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "store/store.h"

namespace pursuit {
namespace {

// UTC to the microsecond, so that names sort in the order the copies were made.
std::string Stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1000000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
  // Padded to six digits, or the names would not sort by time: 4217 microseconds becomes .004217Z.
  std::string digits = std::to_string(micros);
  return text + ("." + std::string(6 - digits.size(), '0') + digits + "Z");
}

// The rename is on the disk once the folder is.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void Copy(sqlite3* from, const std::filesystem::path& to) {
  sqlite3* target = nullptr;
  if (sqlite3_open(to.c_str(), &target) != SQLITE_OK) {
    sqlite3_close(target);
    throw StoreError("backup: cannot create " + to.string());
  }
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", from, "main");
  // -1 copies all remaining pages in one call. Finish must follow even a failed step, as it frees
  // the backup object.
  const int stepped = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
  const int finished = backup ? sqlite3_backup_finish(backup) : SQLITE_ERROR;
  // Read before the close, which frees the handle that holds the message.
  const std::string why = sqlite3_errmsg(target);
  sqlite3_close(target);
  if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
    std::filesystem::remove(to);
    throw StoreError("backup to " + to.string() + ": " + why);
  }
}

}  // namespace

std::filesystem::path BackUpBeforeMigration(sqlite3* db, const std::filesystem::path& file,
                                            int version) {
  const std::filesystem::path folder = file.parent_path();
  const std::string prefix = file.filename().string() + ".backup-";
  const std::filesystem::path copy =
      folder / (prefix + Stamp() + "-schema" + std::to_string(version));
  std::filesystem::path partial = copy;
  partial += ".partial";
  Copy(db, partial);
  std::filesystem::rename(partial, copy);
  SyncFolder(folder);

  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && !name.ends_with(".partial"))
      copies.push_back(entry.path());
  }
  std::sort(copies.begin(), copies.end());
  // With five copies, indexes 0 and 1 go. Adding on the left keeps the unsigned size from wrapping
  // when there are fewer than three.
  for (std::size_t i = 0; i + kKeptSchemaBackups < copies.size(); ++i)
    std::filesystem::remove(copies[i]);
  return copy;
}

}  // namespace pursuit
