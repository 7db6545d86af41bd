// The operator's settings of pursuit-server: config/server.json, then the command line on top.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/rule_settings.h"
#include "tiles/tile_settings.h"

namespace pursuit {

struct ServerConfig {
  std::string listenAddress = "127.0.0.1";
  unsigned short listenPort = 8443;
  // The plain-HTTP listener for ACME challenges and redirects; empty address: none.
  std::string httpAddress;
  unsigned short httpPort = 0;
  // Prometheus's /metrics, plain HTTP, never on the public listener; empty address: none.
  std::string metricsAddress;
  unsigned short metricsPort = 0;
  std::filesystem::path dataDir;       // resolved: never empty after LoadServerConfig
  std::filesystem::path clientConfig;  // the client's configuration: function names and keys
  std::filesystem::path staticDir;     // empty: no static files
  std::filesystem::path certFile;      // both empty: a self-signed one in the data folder
  std::filesystem::path keyFile;
  std::string publicAddress;  // host:port the written client.json names; empty: from listen
  // "sqlite:PATH" or PATH (relative: in the data folder), or "postgresql://..."; see
  // store/database_url.h.
  std::string database = "sqlite:pursuit.db";
  std::string sqliteSynchronous = "full";
  // The size SQLite's write-ahead log is started again at, and so about the most it takes on
  // the disk beside the database.
  int sqliteLogLimitMiB = 64;
  unsigned threads = 0;  // 0: one per core
  // Threads running the rules and storage of requests that read, and of those that write; a
  // write holds its thread until its commit is on disk, and the waiting writes share a commit.
  unsigned readThreads = 16;
  unsigned writeThreads = 256;
  // PostgreSQL connections, one per transaction running at once; 0: from the cores (see
  // DefaultPgConnections).
  unsigned pgConnections = 0;
  // The load balancers whose connections open with a PROXY protocol v2 header naming the
  // client: addresses and CIDR ranges, checked by AddressRanges; empty: none.
  std::vector<std::string> proxyProtocolFrom;
  std::string logFormat = "text";  // or "json": one object a line, for log collectors
  RuleSettings rules;
  TileSettings tiles;
};

// A bad setting or argument: the message names it. pursuit-server exits with status 2.
class SettingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  bool help = false;
  std::optional<std::string> listen;  // ADDR:PORT
  std::optional<std::string> listenHttp;
  std::optional<std::string> listenMetrics;
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> staticDir;
  std::optional<std::filesystem::path> cert;
  std::optional<std::filesystem::path> key;
  std::optional<std::string> database;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
extern const char* const kUsage;

// Reads `file` (every key present, no unknown key) and applies the command line. Paths in the
// file are relative to its folder. `environment` gives XDG_DATA_HOME and HOME.
ServerConfig LoadServerConfig(const std::filesystem::path& file, const CommandLine& line,
                              const std::function<const char*(const char*)>& environment);

// "ADDR:PORT", "[v6]:PORT"; `name` names the setting in the error.
void ParseListen(const std::string& text, std::string& address, unsigned short& port,
                 const std::string& name = "listen");

}  // namespace pursuit
