// The label under which the authoring tool shows a configured field; no effect at run time.
#pragma once

#include <string_view>

namespace pursuit {

struct LabelAttribute {
  std::string_view text;
};

}  // namespace pursuit
