/*
 * Builds the URL of a backend function with one shared routine that joins base, name and keys and
 * asks a callback for each value: a numbered placeholder or a percent-encoded argument.
 */
#include "protocol/azure_function.h"

#include "protocol/query_encoding.h"

namespace pursuit {

template <class AppendValue>
std::string AzureFunction::Build(AppendValue&& appendValue, std::size_t valueBytes) const {
  // The 2 covers "/" and "?"; each key adds 2 for "=" and "&".
  std::size_t size = baseLink.url.size() + name.size() + 2 + valueBytes;
  for (const std::string& key : parameters)
    size += key.size() + 2;
  // One allocation for the whole URL: it is built for every request.
  std::string out;
  out.reserve(size);
  out += baseLink.url;
  out += '/';
  out += name;
  out += '?';
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    out += parameters[i];
    out += '=';
    appendValue(out, i);
    if (i + 1 < parameters.size())
      out += '&';
  }
  return out;
}

std::string AzureFunction::UrlTemplate() const {
  return Build([](std::string& out, std::size_t i) { out += "{" + std::to_string(i) + "}"; },
               4 * parameters.size());
}

std::optional<std::string> AzureFunction::Url(const std::vector<RestArgument>& arguments) const {
  if (arguments.size() < parameters.size())
    return std::nullopt;
  // Counts the unencoded lengths; encoding can lengthen a value, and the string then simply grows
  // past the reservation.
  std::size_t valueBytes = 0;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    valueBytes += arguments[i].text().size();
  return Build(
      [&](std::string& out, std::size_t i) { AppendPercentEncoded(out, arguments[i].text()); },
      valueBytes);
}

}  // namespace pursuit
