// The store on PostgreSQL, shared by several server instances: writes at READ COMMITTED under
// the locks the store contract names, run again when another instance won a race, reads on one
// consistent snapshot, prepared statements only, a pool of connections per instance, a
// versioned schema.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/pg_group_writer.h"
#include "store/pg_pool.h"
#include "store/store.h"

namespace pursuit {

class PgStore final : public Store {
 public:
  // Connects (`url` is a `postgresql://` connection string) and brings the schema to the
  // current version. Throws StoreError.
  PgStore(const std::string& url, std::size_t poolSize);

  void Read(const Work& work) override;
  std::shared_ptr<const GameState> ReadGame(std::string_view gameId, bool withItems) override;
  std::optional<std::vector<PingRow>> ReadPings(std::string_view gameId, UtcInstant since) override;
  void Write(const Work& work) override;
  // Queued for the group writer: many to one transaction, each answered after its commit.
  void WriteAsync(Work work, Done done) override;
  void WriteGameAsync(std::string gameId, Work work, Done done) override;
  bool WritesNeverWait() const override { return true; }
  void AwaitWrites() override;
  bool Healthy() override;
  // Every read is a round trip to the database.
  bool ReadsNeverWait() const override { return false; }

  // The schema version this build writes.
  static int SchemaVersion();

  PgPool& pool() { return pool_; }

 private:
  std::vector<PgResult> ReadTogether(std::vector<PgCall> calls);

  PgPool pool_;
  PgGroupWriter groups_;  // after the pool: stops before it
};

}  // namespace pursuit
