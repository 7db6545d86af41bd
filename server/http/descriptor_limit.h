// The process's limit on open descriptors, raised at start: each connection holds one, and a
// service manager's default soft limit (1,024) would let about a thousand idle clients lock
// everyone else out.
#pragma once

#include <cstdint>

namespace pursuit {

struct DescriptorLimit {
  std::uint64_t before = 0;  // the soft limit found
  std::uint64_t now = 0;     // the soft limit after raising it to the hard one
};

DescriptorLimit RaiseDescriptorLimit();

// The descriptors the process holds now.
std::uint64_t OpenDescriptors();

}  // namespace pursuit
