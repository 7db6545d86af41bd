// The query of a request target: keys and values percent-decoded. A malformed escape or a
// key given twice makes the whole query invalid.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pursuit {

struct SplitTarget {
  std::string path;  // percent-decoded
  std::map<std::string, std::string, std::less<>> query;
};

std::optional<SplitTarget> SplitRequestTarget(std::string_view target);

}  // namespace pursuit
