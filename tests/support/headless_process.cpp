#include "headless_process.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace pursuit::testing {

RunResult RunHeadless(const std::string& binary, const std::filesystem::path& dir,
                      const std::string& script, const std::string& options) {
  const auto scriptFile = dir / "script.txt";
  const auto errFile = dir / "stderr.txt";
  std::ofstream(scriptFile) << script;
  const std::string command = binary + " " + options + " --prefs " + (dir / "prefs.json").string() +
                              " --script " + scriptFile.string() + " 2>" + errFile.string();
  RunResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return r;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    r.out.append(buffer, n);
  r.status = WEXITSTATUS(pclose(pipe));
  std::stringstream err;
  err << std::ifstream(errFile).rdbuf();
  r.err = err.str();
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_discarded())
      r.lines.push_back(j);
  }
  return r;
}

}  // namespace pursuit::testing
