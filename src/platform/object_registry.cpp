#include "platform/object_registry.h"

namespace pursuit {

ObjectId ObjectRegistry::Issue() {
  std::uint32_t index;
  if (free_.empty()) {
    index = static_cast<std::uint32_t>(generations_.size());
    generations_.push_back(0);
  } else {
    index = free_.back();
    free_.pop_back();
  }
  // A free slot's generation is even, so an issued one is odd and never 0, also after wrapping.
  return {index, ++generations_[index]};
}

void ObjectRegistry::Retire(ObjectId id) {
  if (!Alive(id))
    return;
  ++generations_[id.index];
  free_.push_back(id.index);
}

}  // namespace pursuit
