// A value that depends on the platform the program runs on, with a fallback for the others.
#pragma once

#include <map>
#include <utility>

#include "platform/device.h"
#include "platform/engine.h"

namespace pursuit {

template <class T>
class PlatformDict {
 public:
  PlatformDict(std::map<Platform, T> values, T standardValue)
      : values_(std::move(values)), standardValue_(std::move(standardValue)) {}

  // The entry of the platform the engine runs on, else the fallback.
  T Value(Engine& engine) const {
    const auto it = values_.find(engine.device().GetPlatform());
    return it == values_.end() ? standardValue_ : it->second;
  }

 private:
  std::map<Platform, T> values_;
  T standardValue_;
};

}  // namespace pursuit
