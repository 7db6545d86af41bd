// Runs the real pursuit-headless binary on a script, for end-to-end tests.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pursuit::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<nlohmann::json> lines;  // the lines of standard output that are JSON
};

// Runs `binary options --prefs DIR/prefs.json --script DIR/script.txt` and waits for it.
RunResult RunHeadless(const std::string& binary, const std::filesystem::path& dir,
                      const std::string& script, const std::string& options);

}  // namespace pursuit::testing
