// The start-up version check: dotted version numbers compared part by part as numbers, so
// "1.10" is after "1.9" and "1.03" equals "1.3".
#pragma once

#include <string_view>

namespace pursuit {

// Whether `version` must be updated to reach `minimum`. Throws BadRequest unless `version`
// is one to eight dot-separated groups of at most nine digits.
bool VersionBelow(std::string_view version, std::string_view minimum);

}  // namespace pursuit
