#include "store/sqlite_log_checkpointer.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace pursuit {

SqliteLogCheckpointer::SqliteLogCheckpointer(SqliteConnection& writer,
                                             std::unique_ptr<SqliteConnection> own, int databaseFd,
                                             std::filesystem::path folder,
                                             std::int64_t logLimitBytes)
    : databaseFd_(databaseFd), folder_(std::move(folder)), logLimitBytes_(logLimitBytes) {
  // The writer never checkpoints: copying the log into the file on the commit path held every
  // write waiting for that commit up for as long as the copy took. This thread does it.
  writer.Exec("PRAGMA wal_autocheckpoint=0");
  writer.CountLogFrames();
  // A frame is a page and its header. A log that grew past the limit before a restart (a long
  // group, a reader of an old state) is cut back to it when it starts again.
  logRestartFrames_ = static_cast<int>(logLimitBytes_ / (writer.PageSize() + kLogFrameHeaderBytes));
  writer.Exec("PRAGMA journal_size_limit=" + std::to_string(logLimitBytes_));
  thread_ = std::thread([this, connection = std::move(own)] { Run(*connection); });
}

SqliteLogCheckpointer::~SqliteLogCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// SQLite starts the log again only when a write begins after a checkpoint copied all of it,
// which under steady writes never happens: the log grew by every page written, without end,
// and every page lookup searched more of it. So the writer starts it again between two groups,
// once the checkpointer has copied and flushed nearly all of it.
void SqliteLogCheckpointer::AfterGroup(SqliteConnection& writer) {
  const int frames = writer.LogFrames();
  LookAtDisk(writer, frames);
  if ((frames > logRestartFrames_ || (diskLow_ && frames > kRestartTailFrames)) &&
      RestartPrepared() && writer.RestartLog(kLogRestartPatience))
    LogRestarted();
}

// A restart asked for or prepared before is done with as well: left prepared, it would stop the
// passes until the log next came to its limit, and that restart would then find a stale
// preparation.
bool SqliteLogCheckpointer::RestartNow(SqliteConnection& writer) {
  if (!writer.RestartLog(kLogRestartPatience))
    return false;
  LogRestarted();
  return true;
}

bool SqliteLogCheckpointer::RestartPrepared() {
  std::lock_guard lock(mutex_);
  if (restart_ == Restart::kNone) {
    restart_ = Restart::kWanted;
    wake_.notify_all();
  }
  return restart_ == Restart::kPrepared;
}

void SqliteLogCheckpointer::LogRestarted() {
  std::lock_guard lock(mutex_);
  restart_ = Restart::kNone;
}

void SqliteLogCheckpointer::Run(SqliteConnection& connection) {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, kCheckpointPeriod,
                   [this] { return stopping_ || restart_ == Restart::kWanted; });
    if (stopping_)
      return;
    // Once prepared, the pages are left to the restart: a pass now would leave it more to flush.
    const Restart restart = restart_;
    lock.unlock();
    if (restart == Restart::kWanted)
      PrepareRestart(connection);
    else if (restart == Restart::kNone)
      connection.Checkpoint();
    lock.lock();
    // Unless the writer started the log again meanwhile, without waiting for this.
    if (restart == Restart::kWanted && restart_ == Restart::kWanted)
      restart_ = Restart::kPrepared;
  }
}

// A restart holds every write while SQLite flushes the database file, and a flush takes about as
// long as the pages copied into the file since the last one: tens of milliseconds for the
// thousands of pages that ten seconds of steady play leave, as SQLite flushes the file only after
// a pass that copied the whole log, which under steady writes never happens. So the file is
// flushed here first, beside the writes, and copied and flushed again while a round still leaves
// much, so that the restart has only the last round's pages to flush.
void SqliteLogCheckpointer::PrepareRestart(SqliteConnection& connection) {
  int copied = connection.Checkpoint();
  for (int round = 0; round < kRestartPreparationRounds; ++round) {
    // Its result does not matter: SQLite's own flush in the restart, on its own descriptor,
    // still learns of any failure of the disk, and then the log is not started again.
    ::fdatasync(databaseFd_);
    const int before = copied;
    copied = connection.Checkpoint();
    if (copied >= before && copied - before <= kRestartTailFrames)
      break;
  }
}

bool SqliteLogCheckpointer::DiskLow() const {
  struct statvfs disk {};
  if (::statvfs(folder_.c_str(), &disk) != 0)
    return false;
  return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize) <
         kLowDiskBytes;
}

void SqliteLogCheckpointer::LookAtDisk(SqliteConnection& writer, int frames) {
  if (frames >= framesAtDiskLook_ && frames - framesAtDiskLook_ < kDiskLookFrames)
    return;
  framesAtDiskLook_ = frames;
  if (DiskLow() == diskLow_)
    return;
  diskLow_ = !diskLow_;
  // The first commit after a restart cuts the log's file back to this: on a low disk to what
  // that commit needs, so that the space the log held goes to the database's pages.
  writer.Exec("PRAGMA journal_size_limit=" + std::to_string(diskLow_ ? 0 : logLimitBytes_));
}

}  // namespace pursuit
