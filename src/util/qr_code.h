// A QR code of a short text (a join link): byte mode (UTF-8 declared when beyond ASCII), low
// error correction, versions 1 to 6 (up to 134 bytes, 21 to 41 modules a side), the mask chosen
// by the standard's penalty rules.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace pursuit {

struct QrCode {
  int size = 0;            // modules a side
  std::vector<bool> dark;  // row by row from the top, size * size
  bool At(int row, int column) const { return dark[static_cast<std::size_t>(row * size + column)]; }
};

// Nothing when the text is longer than the largest version holds.
std::optional<QrCode> EncodeQrCode(std::string_view text);

}  // namespace pursuit
