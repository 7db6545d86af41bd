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

#include "store/store.h"

namespace pursuit {

class SqliteConnection;

class SqliteStore final : public Store {
 public:
  // Opens or creates the database and brings its schema to the current version. `synchronous`
  // is SQLite's setting: "full" makes every commit survive a power cut, "normal" a crash of
  // the process. Throws StoreError.
  explicit SqliteStore(const std::filesystem::path& file, const std::string& synchronous = "full");
  ~SqliteStore() override;

  void Read(const Work& work) override;
  void Write(const Work& work) override;
  bool Healthy() override;
  // In WAL mode a reader works on its own snapshot beside the writer.
  bool ReadsNeverWait() const override { return true; }

  // The schema version this build writes.
  static constexpr int kSchemaVersion = 2;

 private:
  std::unique_ptr<SqliteConnection> OpenConnection() const;
  std::unique_ptr<SqliteConnection> TakeReader();
  void ReturnReader(std::unique_ptr<SqliteConnection> connection);

  std::filesystem::path file_;
  std::string synchronous_;
  // Writes waiting for the next group commit, and whether one is under way.
  struct PendingWrite {
    const Work* work;
    bool done = false;
    std::exception_ptr error;
  };
  std::mutex writeMutex_;
  std::condition_variable written_;
  std::vector<PendingWrite*> queue_;
  bool leading_ = false;
  std::unique_ptr<SqliteConnection> writer_;
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<SqliteConnection>> readers_;
  // Checkpoints the log every period, beside the writer and the readers.
  static constexpr std::chrono::milliseconds kCheckpointPeriod{100};
  // The writer's page cache: enough for the path index of thousands of players in play.
  static constexpr int kWriterCacheKiB = 64 * 1024;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace pursuit
