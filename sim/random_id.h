// A new client id as a phone makes one: a random (version 4) UUID in lower-case text.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/uuid.h"

namespace pursuit {

template <class RandomEngine>
std::string RandomClientId(RandomEngine& random) {
  Uuid id;
  for (auto& b : id.bytes)
    b = static_cast<std::uint8_t>(random());
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
  return id.ToString();
}

}  // namespace pursuit
