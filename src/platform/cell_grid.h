// A grid of dark and light cells filling its rectangle (a QR code): dark cells in the colour,
// light ones left clear. Its owner puts a light background behind it.
#pragma once

#include <vector>

#include "platform/graphic.h"

namespace pursuit {

class CellGrid : public Graphic {
 public:
  int columns = 0;
  std::vector<bool> cells;  // row by row from the top

  int rows() const { return columns > 0 ? static_cast<int>(cells.size()) / columns : 0; }
};

}  // namespace pursuit
