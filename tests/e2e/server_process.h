// The real pursuit-server as a child process on a free loopback port with a data folder of
// its own, for end-to-end tests: started, killed without warning, started again.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace pursuit::testing {

class ServerProcess {
 public:
  // `config` is the server's settings file; the data folder holds the database.
  ServerProcess(std::filesystem::path binary, std::filesystem::path config,
                std::filesystem::path dataDir);
  ~ServerProcess();

  // Starts the server and waits until it listens; the first start picks a free port, later
  // ones take the same. False when it did not come up (the reason is in its log).
  bool Start();
  // SIGKILL, as a crash or a power cut of the process would end it.
  void Kill();

  unsigned short port() const { return port_; }
  // The client configuration the server wrote for itself.
  std::filesystem::path clientConfig() const { return dataDir_ / "client.json"; }
  std::filesystem::path database() const { return dataDir_ / "pursuit.db"; }
  std::string log() const;

 private:
  bool StartOn(unsigned short port);

  std::filesystem::path binary_, config_, dataDir_;
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

}  // namespace pursuit::testing
