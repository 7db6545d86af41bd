// The store on one SQLite file in WAL mode: many readers at once, one writer, a versioned
// schema, prepared statements only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/published_games.h"
#include "store/store.h"

namespace pursuit {

class SqliteConnection;

class SqliteStore final : public Store {
 public:
  // Opens or creates the database and brings its schema to the current version. `synchronous`
  // is SQLite's setting: "full" makes every commit survive a power cut, "normal" a crash of
  // the process. Throws StoreError.
  // `logLimitBytes` bounds the write-ahead log: past it the writer starts the log again between
  // two groups (see kDefaultLogLimitBytes). `flushLog` flushes the log's file to the disk and
  // says whether the disk took it; a test hands in one that fails.
  using FlushFile = bool (*)(int fd);
  static bool FlushToDisk(int fd);
  explicit SqliteStore(const std::filesystem::path& file, const std::string& synchronous = "full",
                       std::int64_t logLimitBytes = kDefaultLogLimitBytes,
                       FlushFile flushLog = &FlushToDisk);
  ~SqliteStore() override;

  void Read(const Work& work) override;
  std::shared_ptr<const GameState> ReadGame(std::string_view gameId, bool withItems) override;
  void Write(const Work& work) override;
  // The writer runs `work` in its next group and the syncer calls `done` after that group's flush.
  void WriteAsync(Work work, Done done) override;
  bool WritesNeverWait() const override { return true; }
  bool Healthy() override;
  // In WAL mode a reader works on its own snapshot beside the writer.
  bool ReadsNeverWait() const override { return true; }

  // The schema version this build writes.
  static constexpr int kSchemaVersion = 4;
  // The log's file grows to about this and then stays so: small enough beside the database on a
  // small disk, and at 10,000 phones (some 45 MB of log a second) still a restart in a second
  // or two rather than one for every few groups.
  static constexpr std::int64_t kDefaultLogLimitBytes = std::int64_t{64} << 20;
  static constexpr std::int64_t kMinLogLimitBytes = std::int64_t{1} << 20;

 private:
  void LockAgainstAnotherServer();
  std::unique_ptr<SqliteConnection> OpenConnection(const std::string& synchronous) const;
  std::unique_ptr<SqliteConnection> TakeReader();
  void ReturnReader(std::unique_ptr<SqliteConnection> connection);

  // A descriptor of this process's own; those declared before the connections are closed after
  // them.
  struct OwnedFile {
    int fd = -1;
    ~OwnedFile();
  };
  // Held while the store is open; released last, once every connection is closed.
  OwnedFile serverLock_;
  // The database file, to flush it before a restart of the log; closed after SQLite's own
  // descriptors, as closing any descriptor of a file drops the process's locks on it.
  OwnedFile databaseFile_;
  std::filesystem::path file_;
  std::filesystem::path folder_;
  std::string synchronous_;
  std::int64_t logLimitBytes_;
  int logRestartFrames_ = 0;  // the limit in the log's frames, from the page size

  // Writes go through two threads, one after the other: the writer runs every write waiting
  // into one transaction and commits it without waiting for the disk, then goes on to the next
  // group while the syncer flushes the log and answers the group's callers. A caller returns only
  // after that flush, so no answer goes out before its write is durable, and no group waits for
  // the flush of the one before. A write without a waiting caller (WriteAsync) owns its work and
  // is answered through `answer` by the syncer, which then frees it.
  struct PendingWrite {
    const Work* work = nullptr;
    std::exception_ptr error;
    Work owned;
    Done answer;
    // Set by the syncer under `mutex`; each waiting caller is woken alone, once.
    std::mutex mutex;
    bool done = false;
    std::condition_variable answered;
  };
  void Enqueue(PendingWrite* write);
  void RunWriter();
  void RunSyncer();
  // Waits on `wake` under `lock` until `from` holds writes or `stopping` is set, then moves all of
  // them into `into`; false when stopping with none left.
  static bool TakeAll(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                      std::vector<PendingWrite*>& from, const bool& stopping,
                      std::vector<PendingWrite*>& into);
  // True when a write of the group committed; sets `outOfSpace` when the disk had no room for
  // the group even after the log was started again.
  bool RunGroup(const std::vector<PendingWrite*>& group, bool& outOfSpace);
  // False when a write threw with no savepoints to roll back to: the whole group was undone.
  bool RunGroupOnce(const std::vector<PendingWrite*>& group, bool savepoints);

  std::unique_ptr<SqliteConnection> writer_;
  std::mutex writeMutex_;
  std::condition_variable writesWaiting_;
  std::condition_variable groupsCommitted_;
  std::vector<PendingWrite*> queue_;      // waiting for the writer
  std::vector<PendingWrite*> committed_;  // committed, waiting for the flush
  // Published states replaced by the committed groups, freed by the syncer.
  std::vector<std::shared_ptr<const GameState>> replaced_;
  bool writerStopping_ = false;
  bool syncerStopping_ = false;
  OwnedFile logFile_;  // the log file, opened by this process to flush it
  FlushFile flushLog_;
  // After a failed flush the kernel may have dropped the log's pages while a later flush still
  // succeeds, and the log holds nothing past a lost page: from then on no write is run or
  // answered as durable, and the health check fails, until a restart recovers from the log.
  bool logLost_ = false;
  // Set while the last groups found no room on the disk, cleared by the next that commits a write;
  // the health check fails meanwhile, and tries a write itself to learn whether there is room.
  bool cannotWrite_ = false;
  std::thread writerThread_;
  std::thread syncerThread_;

  PublishedGames published_;

  std::mutex readersMutex_;
  std::vector<std::unique_ptr<SqliteConnection>> readers_;
  // Checkpoints the log every period, beside the writer and the readers, and prepares each
  // restart of the log when the writer asks.
  void RunCheckpointer(SqliteConnection& connection);
  bool RestartPrepared();
  void LogRestarted();
  void PrepareRestart(SqliteConnection& connection);
  static constexpr std::chrono::milliseconds kCheckpointPeriod{100};
  // How long a restart of the log waits for readers of older states.
  static constexpr std::chrono::milliseconds kLogRestartPatience{20};
  // Below this much free space on its disk the log is started again as soon as it holds more than
  // a restart's tail, whatever its limit: a full disk has no room left for the pages that the
  // checkpoint before a restart adds to the file, so the log could then never give its space
  // back. The writer looks each time the log has grown by kDiskLookFrames.
  static constexpr std::int64_t kLowDiskBytes = std::int64_t{4} << 20;
  static constexpr int kDiskLookFrames = 64;
  bool DiskLow() const;
  // The writer's, between two groups: looks at the disk once the log has grown enough since.
  void LookAtDisk(int frames);
  bool diskLow_ = false;      // the writer's
  int framesAtDiskLook_ = 0;  // the writer's
  static constexpr int kLogFrameHeaderBytes = 24;
  // A restart is prepared once a pass after a flush had at most this many frames to copy, or
  // after this many rounds of flushing and copying.
  static constexpr int kRestartTailFrames = 256;
  static constexpr int kRestartPreparationRounds = 3;
  // The writer's page cache: enough for the path index of thousands of players in play.
  static constexpr int kWriterCacheKiB = 64 * 1024;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  // Asked for by the writer, prepared by the checkpointer, then run by the writer; no pass runs
  // between its preparation and its run.
  enum class Restart { kNone, kWanted, kPrepared };
  Restart restart_ = Restart::kNone;  // under checkpointMutex_
  std::thread checkpointer_;
};

}  // namespace pursuit
