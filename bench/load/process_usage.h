// What a running process uses, read from /proc: processor time so far and resident memory.
#pragma once

#include <sys/types.h>
#include <optional>

namespace pursuit {

struct ProcessUsage {
  double cpuSeconds = 0;  // user and system time of every thread
  double rssMiB = 0;      // resident now
  double peakRssMiB = 0;  // the most it was resident

  // Nothing when the process is gone or /proc cannot be read.
  static std::optional<ProcessUsage> Of(pid_t pid);
};

}  // namespace pursuit
