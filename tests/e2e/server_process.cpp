/*
 * Runs the server binary as a child process and learns from its log whether it came up. Start
 * settles on a port and hands it to StartOn, which forks, executes the binary and polls the log
 * until the listening line appears. The port found there is kept in port_, so a start after Kill
 * uses it again.
 */
#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace pursuit::testing {

ServerProcess::ServerProcess(std::filesystem::path binary, std::filesystem::path config,
                             std::filesystem::path dataDir)
    : binary_(std::move(binary)), config_(std::move(config)), dataDir_(std::move(dataDir)) {}

ServerProcess::~ServerProcess() {
  Kill();
}

std::string ServerProcess::log() const {
  std::stringstream s;
  s << std::ifstream(dataDir_ / "server.log").rdbuf();
  return s.str();
}

bool ServerProcess::Start() {
  if (port_ != 0)
    return StartOn(port_);
  // A port below the ephemeral range: while the server is down for a restart, no outgoing
  // connection of another program can take it.
  std::random_device random;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Gives 20000 to 31999; Linux hands out ephemeral ports from 32768 by default.
    const auto port = static_cast<unsigned short>(20000 + random() % 12000);
    if (StartOn(port))
      return true;
  }
  return false;
}

bool ServerProcess::StartOn(unsigned short port) {
  std::filesystem::create_directories(dataDir_);
  const std::string listen = "127.0.0.1:" + std::to_string(port);
  const auto logFile = dataDir_ / "server.log";
  // A restart appends to the same log: only what this start writes counts.
  const std::size_t seen = log().size();
  std::vector<std::string> args{
      binary_.string(), "--config", config_.string(), "--data", dataDir_.string(),
      "--listen",       listen};
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    // execv needs the null pointer as the end of the list. The other entries point into args,
    // which must outlive the call.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stream buffers copied from the
    // test process.
    _exit(127);
  }
  // The log says where it listens once the socket is bound.
  const std::regex listening("listening on https://127\\.0\\.0\\.1:([0-9]+)");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = log();
    std::smatch m;
    // Without min, substr would throw if the log had become shorter than it was before the start.
    const std::string fresh = text.substr(std::min(seen, text.size()));
    if (std::regex_search(fresh, m, listening)) {
      port_ = static_cast<unsigned short>(std::stoi(m[1]));
      return true;
    }
    // The child ended before it listened. This call has already reaped it, so the pid is dropped
    // and Kill can't signal a later process with the same number.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ServerProcess::Kill() {
  // kill with -1 or 0 would signal many processes instead of one.
  if (pid_ <= 0)
    return;
  kill(pid_, SIGKILL);
  // Waits until the process is really gone, and leaves no zombie.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace pursuit::testing
