// A text that may be absent, held in one pointer: for a field repeated by the hundred thousand
// (the time of a path point), where std::optional<std::string> takes 40 bytes before its text.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

namespace pursuit {

// Absent is distinct from present and empty. The text is kept as it is, embedded NUL bytes
// too. Move-only: moving hands the text over and leaves the source absent; a copy would be a
// hidden allocation per element of a large list.
class OptionalText {
 public:
  OptionalText() = default;
  OptionalText(std::string_view text);
  // A std::string or a literal, as std::optional<std::string> takes them.
  template <class S, std::enable_if_t<std::is_convertible_v<const S&, std::string_view>, int> = 0>
  OptionalText(const S& text) : OptionalText(std::string_view(text)) {}

  bool has_value() const { return block_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  // The text; empty when absent.
  std::string_view operator*() const {
    if (!block_)
      return {};
    std::size_t size;
    std::memcpy(&size, block_.get(), sizeof size);
    return {block_.get() + sizeof size, size};
  }

  // Equal only when present with this text.
  friend bool operator==(const OptionalText& a, std::string_view b) {
    return a.has_value() && *a == b;
  }

 private:
  // One allocation: the text's length, then its bytes.
  std::unique_ptr<char[]> block_;
};

}  // namespace pursuit
