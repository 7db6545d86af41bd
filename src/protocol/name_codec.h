// The name codec: player names travel as standard Base64 of their UTF-8 bytes, never in the
// clear.
#pragma once

#include <string>
#include <string_view>

namespace pursuit {

// Standard alphabet, "=" padding, no line breaks.
std::string Base64Encode(std::string_view text);
// A received name that is not valid Base64 (wrong length, a character outside the alphabet,
// misplaced padding) is shown as it was received, so a backend that sends a plain name still
// shows something readable; decoded bytes that are not UTF-8 get U+FFFD for the bad parts.
std::string Base64Decode(std::string_view encoded);

}  // namespace pursuit
