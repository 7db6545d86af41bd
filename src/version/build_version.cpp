/*
 * Joins the program's name with the build's version and commit, and prints that line on request.
 */
#include "version/build_version.h"

#include <cstring>
#include <iostream>

#include "build_commit.h"

namespace pursuit {

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + PURSUIT_VERSION + " (commit " + PURSUIT_BUILD_COMMIT + ")";
}

bool PrintVersionIfAsked(int argc, char** argv, std::string_view program) {
  // Starts at 1, as argv[0] is by convention the program's name.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << VersionLine(program) << '\n';
      return true;
    }
  return false;
}

}  // namespace pursuit
