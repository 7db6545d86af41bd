// An ETag named by the content itself, so that the same bytes keep the same tag across restarts.
#pragma once

#include <string>
#include <string_view>

namespace pursuit {

// A quoted 64-bit FNV-1a hash of the bytes.
std::string ContentETag(std::string_view bytes);

}  // namespace pursuit
