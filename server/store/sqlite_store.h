// The store on one SQLite file in WAL mode: many readers at once, one writer, a versioned
// schema, prepared statements only.
#pragma once

#include <chrono>
#include <condition_variable>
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
  // `logRestartFrames`: see kLogRestartFrames. `flushLog` flushes the log's file to the disk
  // and says whether the disk took it; a test hands in one that fails.
  using FlushFile = bool (*)(int fd);
  static bool FlushToDisk(int fd);
  explicit SqliteStore(const std::filesystem::path& file, const std::string& synchronous = "full",
                       int logRestartFrames = kLogRestartFrames, FlushFile flushLog = &FlushToDisk);
  ~SqliteStore() override;

  void Read(const Work& work) override;
  std::optional<GameState> ReadGame(std::string_view gameId, bool withItems) override;
  void Write(const Work& work) override;
  bool Healthy() override;
  // In WAL mode a reader works on its own snapshot beside the writer.
  bool ReadsNeverWait() const override { return true; }

  // The schema version this build writes.
  static constexpr int kSchemaVersion = 2;

 private:
  void LockAgainstAnotherServer();
  std::unique_ptr<SqliteConnection> OpenConnection(const std::string& synchronous) const;
  std::unique_ptr<SqliteConnection> TakeReader();
  void ReturnReader(std::unique_ptr<SqliteConnection> connection);

  // Held while the store is open; released last, once every connection is closed.
  struct ServerLock {
    int fd = -1;
    ~ServerLock();
  };
  ServerLock serverLock_;
  std::filesystem::path file_;
  std::string synchronous_;
  int logRestartFrames_;

  // Writes go through two threads, one after the other: the writer runs every write waiting
  // into one transaction and commits it without waiting for the disk, then goes on to the next
  // group while the syncer flushes the log and answers the group's callers. A caller returns only
  // after that flush, so no answer goes out before its write is durable, and no group waits for
  // the flush of the one before.
  struct PendingWrite {
    const Work* work = nullptr;
    std::exception_ptr error;
    // Set by the syncer under `mutex`; each caller is woken alone, once.
    std::mutex mutex;
    bool done = false;
    std::condition_variable answered;
  };
  void RunWriter();
  void RunSyncer();
  // Waits on `wake` under `lock` until `from` holds writes or `stopping` is set, then moves all of
  // them into `into`; false when stopping with none left.
  static bool TakeAll(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                      std::vector<PendingWrite*>& from, const bool& stopping,
                      std::vector<PendingWrite*>& into);
  void RunGroup(const std::vector<PendingWrite*>& group);
  // False when a write threw with no savepoints to roll back to: the whole group was undone.
  bool RunGroupOnce(const std::vector<PendingWrite*>& group, bool savepoints);

  std::unique_ptr<SqliteConnection> writer_;
  std::mutex writeMutex_;
  std::condition_variable writesWaiting_;
  std::condition_variable groupsCommitted_;
  std::vector<PendingWrite*> queue_;      // waiting for the writer
  std::vector<PendingWrite*> committed_;  // committed, waiting for the flush
  bool writerStopping_ = false;
  bool syncerStopping_ = false;
  int logFd_ = -1;  // the log file, opened by this process to flush it
  FlushFile flushLog_;
  // After a failed flush the kernel may have dropped the log's pages while a later flush still
  // succeeds, and the log holds nothing past a lost page: from then on no write is run or
  // answered as durable, and the health check fails, until a restart recovers from the log.
  bool logLost_ = false;
  std::thread writerThread_;
  std::thread syncerThread_;

  PublishedGames published_;

  std::mutex readersMutex_;
  std::vector<std::unique_ptr<SqliteConnection>> readers_;
  // Checkpoints the log every period, beside the writer and the readers.
  static constexpr std::chrono::milliseconds kCheckpointPeriod{100};
  // How long the log may grow, in pages, before the writer starts it again between two groups,
  // and how long it then waits for readers of older states. Each restart holds every write while
  // the file is flushed, tens of milliseconds at 10,000 phones, which then write the log at about
  // 100 MB/s: 1 GiB makes that one pause in about ten seconds.
  static constexpr int kLogRestartFrames = 256 * 1024;
  static constexpr std::chrono::milliseconds kLogRestartPatience{20};
  // The writer's page cache: enough for the path index of thousands of players in play.
  static constexpr int kWriterCacheKiB = 64 * 1024;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace pursuit
