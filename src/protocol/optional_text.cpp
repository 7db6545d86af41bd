/*
 * Packs length and bytes into one block; empty text still allocates, which keeps it distinct from
 * absent.
 */
#include "protocol/optional_text.h"

namespace pursuit {

OptionalText::OptionalText(std::string_view text)
    : block_(new char[sizeof(std::size_t) + text.size()]) {
  const std::size_t size = text.size();
  std::memcpy(block_.get(), &size, sizeof size);
  if (size > 0)
    std::memcpy(block_.get() + sizeof size, text.data(), size);
}

}  // namespace pursuit
