// The description of one backend function: its base address, name and query keys, from which
// the URL of every call is built.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <vector>

#include "protocol/uuid.h"

namespace pursuit {

// The base address of the backend's functions, without the "/" that follows it.
struct Link {
  std::string url;

  std::string ToString() const { return url; }
  operator std::string() const { return url; }
};

// One argument of a call as text: a string unchanged, an integer in decimal digits, a UUID in
// lower case. Floating-point values have no conversion on purpose: each caller formats them
// as the protocol asks (FormatPosition and friends).
class RestArgument {
 public:
  RestArgument(std::string text) : text_(std::move(text)) {}
  RestArgument(const char* text) : text_(text) {}
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) RestArgument(I value)
      : text_(std::to_string(value)) {}
  RestArgument(const Uuid& id) : text_(id.ToString()) {}
  template <std::floating_point F>
  RestArgument(F) = delete;
  RestArgument(bool) = delete;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct AzureFunction {
  Link baseLink;
  std::string name;
  // The query keys, in the order in which the arguments of a call fill them.
  std::vector<std::string> parameters;

  // base/name?key0={0}&key1={1}; with no keys it ends in "?".
  std::string UrlTemplate() const;
  operator std::string() const { return UrlTemplate(); }

  // The URL of one call: argument i, percent-encoded, in place of placeholder i. Arguments
  // beyond the keys are not used; with fewer arguments than keys there is no URL.
  std::optional<std::string> Url(const std::vector<RestArgument>& arguments) const;

 private:
  // appendValue(out, i) writes the value of key i; valueBytes is a guess of their length.
  template <class AppendValue>
  std::string Build(AppendValue&& appendValue, std::size_t valueBytes) const;
};

}  // namespace pursuit
