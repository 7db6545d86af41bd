// The value of one header of an answer as the router or the static files made it, "" when
// it has none.
#pragma once

#include <string>

#include "http/http_exchange.h"

namespace pursuit::testing {

inline std::string Header(const HttpAnswer& a, const std::string& name) {
  for (const auto& [n, v] : a.headers)
    if (n == name)
      return v;
  return "";
}

}  // namespace pursuit::testing
