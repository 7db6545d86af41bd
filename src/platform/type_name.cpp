#include "platform/type_name.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pursuit {

std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drop the namespaces of the outer name ("pursuit::(anonymous namespace)::Hub" is "Hub");
  // template arguments keep theirs.
  const std::size_t end = std::min(name.find('<'), name.size());
  const std::size_t cut = name.rfind("::", end);
  if (cut != std::string::npos)
    name.erase(0, cut + 2);
  return name;
}

}  // namespace pursuit
