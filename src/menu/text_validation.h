// What a text validator returns: the text to go on with, and whether it passed.
#pragma once

#include <string>

namespace pursuit {

struct TextValidation {
  std::string text;
  bool valid = false;
};

}  // namespace pursuit
