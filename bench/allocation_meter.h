// Heap growth of one stretch of code: the benchmark executables replace the global operator
// new and delete to count the bytes live at any moment, so that a benchmark can report the
// peak extra memory of handling one answer.
#pragma once

#include <cstddef>

namespace pursuit::bench {

class AllocationMeter {
 public:
  // Starts counting from the bytes live now.
  static void Begin();
  // The largest growth above the bytes live at Begin(), until now.
  static std::size_t PeakExtraBytes();
};

}  // namespace pursuit::bench
