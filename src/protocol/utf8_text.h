// Bytes read as UTF-8 text the way the client treats every answer: invalid sequences become
// U+FFFD instead of failing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pursuit {

bool IsValidUtf8(std::string_view bytes);
// Each maximal invalid subsequence is replaced by one U+FFFD.
std::string ToUtf8Text(std::string_view bytes);
// The longest start of text of at most maxBytes that does not end inside a character, for
// texts cut to a length.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace pursuit
