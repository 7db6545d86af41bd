// Readable class names, without namespaces, for the log, the dump and singleton objects.
#pragma once

#include <string>
#include <typeinfo>

namespace pursuit {

std::string ReadableTypeName(const std::type_info& type);

template <class T>
std::string TypeName() {
  return ReadableTypeName(typeid(T));
}

}  // namespace pursuit
