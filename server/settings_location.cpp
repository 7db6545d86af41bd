#include "settings_location.h"

namespace pursuit {

std::filesystem::path DefaultSettingsFile(const std::filesystem::path& program,
                                          const std::filesystem::path& fromBinDir) {
  const std::filesystem::path dir = program.parent_path();
  if (std::filesystem::exists(dir / "server.json"))
    return dir / "server.json";
  return (dir / fromBinDir).lexically_normal();
}

std::filesystem::path RunningProgram(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    self = std::filesystem::absolute(argv0, ec);
  return self;
}

}  // namespace pursuit
