/*
 * Keeps entries in a slot list in insertion order and finds keys by scanning up to 15 slots,
 * through index_ from 16 on. Erase marks a slot, and Compact later drops the marked ones. The
 * slots, live_ and index_ must change together, since Locate trusts them without checking.
 */
#include "protocol/string_map.h"

#include <algorithm>

namespace pursuit {

std::size_t StringMap::Locate(std::string_view key) const {
  if (slots_.size() < kIndexedFrom) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i].removed && slots_[i].entry.first == key)
        return i;
    }
    return kNotFound;
  }
  const auto it = index_.find(std::string(key));
  return it == index_.end() ? kNotFound : it->second;
}

void StringMap::Set(std::string key, std::string value) {
  const std::size_t at = Locate(key);
  if (at != kNotFound) {
    slots_[at].entry.second = std::move(value);
    return;
  }
  // Runs before push_back, while the size is still the new slot's position. The push that makes 16
  // slots indexes them all below.
  if (slots_.size() >= kIndexedFrom)
    index_.emplace(key, slots_.size());
  else if (slots_.empty())
    slots_.reserve(kIndexedFrom / 2);  // a game's parameters in one or two allocations
  slots_.push_back({{std::move(key), std::move(value)}});
  ++live_;
  if (slots_.size() == kIndexedFrom)
    Index();
}

void StringMap::Erase(std::string_view key) {
  const std::size_t at = Locate(key);
  if (at == kNotFound)
    return;
  slots_[at].removed = true;
  --live_;
  if (slots_.size() >= kIndexedFrom)
    index_.erase(slots_[at].entry.first);
  // With 4 live entries the 25th slot triggers this, as 25 > 2 * 4 + 16.
  if (slots_.size() > 2 * live_ + kIndexedFrom)
    Compact();
}

const std::string* StringMap::Find(std::string_view key) const {
  const std::size_t at = Locate(key);
  return at == kNotFound ? nullptr : &slots_[at].entry.second;
}

bool StringMap::operator==(const StringMap& o) const {
  return size() == o.size() && std::equal(begin(), end(), o.begin());
}

void StringMap::Index() {
  index_.clear();
  index_.reserve(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].removed)
      index_.emplace(slots_[i].entry.first, i);
  }
}

// Dropping slots shifts the later ones, so the old positions in index_ are void.
void StringMap::Compact() {
  std::erase_if(slots_, [](const Slot& s) { return s.removed; });
  if (slots_.size() >= kIndexedFrom)
    Index();
  else
    index_.clear();
}

}  // namespace pursuit
