// Percent-encoding of one URL query component.
#pragma once

#include <string>
#include <string_view>

namespace pursuit {

// Letters, digits and "-", ".", "_", "~" stay; every other byte becomes %XX (a space too).
std::string PercentEncode(std::string_view text);
// The same, appended to out.
void AppendPercentEncoded(std::string& out, std::string_view text);

}  // namespace pursuit
