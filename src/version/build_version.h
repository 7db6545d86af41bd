// What a program says for --version: the project's version and the commit it was built from,
// so that an operator can tell which build answers.
#pragma once

#include <string>
#include <string_view>

namespace pursuit {

// "PROGRAM VERSION (commit HASH)"; HASH ends in "+changes" when the tree held uncommitted
// changes, and is "unknown" when it was built outside a git checkout.
std::string VersionLine(std::string_view program);

// Prints the version line and returns true when the arguments hold --version.
bool PrintVersionIfAsked(int argc, char** argv, std::string_view program);

}  // namespace pursuit
