// A program started in the background for end-to-end tests: its output kept in files, waited
// for with a time-out, or killed outright as a crashed machine would be.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pursuit::testing {

class ChildProcess {
 public:
  // Runs `argv` with standard output and error in `out` and `err` (standard input empty).
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& out,
               const std::filesystem::path& err);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills it if it still runs.
  ~ChildProcess();

  // The exit status once it has ended within `limit`; none when it still runs (it is then
  // killed) or died of a signal.
  std::optional<int> Wait(std::chrono::seconds limit);
  // SIGKILL, and waits for it to go.
  void Kill();
  bool Running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

std::string ReadFile(const std::filesystem::path& file);

}  // namespace pursuit::testing
