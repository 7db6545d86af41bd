// What a validated text field does with rejected text.
#pragma once

#include <cstdint>

namespace pursuit {

enum class UnvalidAction : std::int32_t {
  Undo = 0,   // put back the last accepted text
  Clear = 1,  // empty the field
};

}  // namespace pursuit
