#include "protocol/azure_function.h"

#include "protocol/query_encoding.h"

namespace pursuit {

std::string AzureFunction::Build(const std::function<std::string(std::size_t)>& value) const {
  std::string out = baseLink.ToString() + "/" + name + "?";
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    out += parameters[i];
    out += '=';
    out += value(i);
    if (i + 1 < parameters.size())
      out += '&';
  }
  return out;
}

std::string AzureFunction::UrlTemplate() const {
  return Build([](std::size_t i) { return "{" + std::to_string(i) + "}"; });
}

std::optional<std::string> AzureFunction::Url(const std::vector<RestArgument>& arguments) const {
  if (arguments.size() < parameters.size())
    return std::nullopt;
  return Build([&](std::size_t i) { return PercentEncode(arguments[i].text()); });
}

}  // namespace pursuit
