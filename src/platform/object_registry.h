// Engine-issued identities of objects and components: an index into a registry of slots and the
// generation of the slot, so that an identity is never confused with a later one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pursuit {

// An index into the engine's registry and the generation of that slot when it was issued.
// Generation 0 is never issued, so a default id names nothing.
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

// Slots of live objects and components; a freed slot is reused under a new generation.
class ObjectRegistry {
 public:
  ObjectId Issue();
  void Retire(ObjectId id);
  bool Alive(ObjectId id) const {
    return id.generation != 0 && id.index < generations_.size() &&
           generations_[id.index] == id.generation;
  }
  std::size_t LiveCount() const { return generations_.size() - free_.size(); }

 private:
  // Odd while the slot is issued, even while it is free.
  std::vector<std::uint32_t> generations_;
  std::vector<std::uint32_t> free_;
};

}  // namespace pursuit
