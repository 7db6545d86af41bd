// The upkeep of the store's write-ahead log: a thread of its own that copies the log into the
// database file, and the restarts of the log from its beginning, which the writer runs between
// two groups once this thread has prepared them (sooner on a disk short of space).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "store/sqlite_connection.h"

namespace pursuit {

class SqliteLogCheckpointer {
 public:
  // Sets up the log on `writer`, the store's one writing connection, and starts the thread on
  // `own`. `databaseFd` is the database file, flushed while a restart is prepared; `folder` the
  // data folder, whose disk's free space is watched. The log grows to about `logLimitBytes`.
  SqliteLogCheckpointer(SqliteConnection& writer, std::unique_ptr<SqliteConnection> own,
                        int databaseFd, std::filesystem::path folder, std::int64_t logLimitBytes);
  ~SqliteLogCheckpointer();
  SqliteLogCheckpointer(const SqliteLogCheckpointer&) = delete;
  SqliteLogCheckpointer& operator=(const SqliteLogCheckpointer&) = delete;

  // The writer's, between two groups: looks at the disk once the log has grown enough since
  // the last look, and starts the log again once it is past its limit and the restart is
  // prepared.
  void AfterGroup(SqliteConnection& writer);
  // The writer's, after a group the disk had no room for: starts the log again at once,
  // unprepared, which also settles a restart asked for before; false when a reader of an older
  // state held it up.
  bool RestartNow(SqliteConnection& writer);

 private:
  void Run(SqliteConnection& connection);
  void PrepareRestart(SqliteConnection& connection);
  // Asks for a restart to be prepared; true once it is.
  bool RestartPrepared();
  void LogRestarted();
  bool DiskLow() const;
  void LookAtDisk(SqliteConnection& writer, int frames);

  static constexpr std::chrono::milliseconds kCheckpointPeriod{100};
  // How long a restart of the log waits for readers of older states.
  static constexpr std::chrono::milliseconds kLogRestartPatience{20};
  // Below this much free space on its disk the log is started again as soon as it holds more than
  // a restart's tail, whatever its limit: a full disk has no room left for the pages that the
  // checkpoint before a restart adds to the file, so the log could then never give its space
  // back. The writer looks each time the log has grown by kDiskLookFrames.
  static constexpr std::int64_t kLowDiskBytes = std::int64_t{4} << 20;
  static constexpr int kDiskLookFrames = 64;
  static constexpr int kLogFrameHeaderBytes = 24;
  // A restart is prepared once a pass after a flush had at most this many frames to copy, or
  // after this many rounds of flushing and copying.
  static constexpr int kRestartTailFrames = 256;
  static constexpr int kRestartPreparationRounds = 3;

  const int databaseFd_;
  const std::filesystem::path folder_;
  const std::int64_t logLimitBytes_;
  int logRestartFrames_ = 0;  // the limit in the log's frames, from the page size
  bool diskLow_ = false;      // the writer's
  int framesAtDiskLook_ = 0;  // the writer's

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // under mutex_
  // Asked for by the writer, prepared by the checkpointer, then run by the writer; no pass runs
  // between its preparation and its run.
  enum class Restart { kNone, kWanted, kPrepared };
  Restart restart_ = Restart::kNone;  // under mutex_
  std::thread thread_;
};

}  // namespace pursuit
