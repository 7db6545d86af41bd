// Where pursuit-server finds its settings when no --config is given: beside the program in a
// build tree, else where the installation put them relative to the program's own folder, so
// that an installed tree works wherever it was unpacked.
#pragma once

#include <filesystem>

namespace pursuit {

// `program` is the running program's path; `fromBinDir` the installed settings relative to the
// folder of the installed programs ("../../etc/pursuit/server.json" for the prefix /usr).
std::filesystem::path DefaultSettingsFile(const std::filesystem::path& program,
                                          const std::filesystem::path& fromBinDir);

// The running program's path, from /proc/self/exe; `argv0` when that cannot be read.
std::filesystem::path RunningProgram(const char* argv0);

}  // namespace pursuit
