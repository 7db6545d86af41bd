// Strings handed from the page's JavaScript to C++: it allocates them with malloc.
#pragma once

#include <cstdlib>
#include <string>

namespace pursuit {

// Takes over a string the page allocated (nullptr reads as empty) and frees it.
inline std::string TakeJsString(char* text) {
  if (!text)
    return {};
  std::string out(text);
  std::free(text);
  return out;
}

}  // namespace pursuit
