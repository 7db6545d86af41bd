#include "protocol/string_map.h"

#include <algorithm>

namespace pursuit {

void StringMap::Set(std::string key, std::string value) {
  const auto [it, added] = index_.try_emplace(key, slots_.size());
  if (!added) {
    slots_[it->second].entry.second = std::move(value);
    return;
  }
  slots_.push_back({{std::move(key), std::move(value)}});
}

void StringMap::Erase(std::string_view key) {
  const auto it = index_.find(std::string(key));
  if (it == index_.end())
    return;
  slots_[it->second].removed = true;
  index_.erase(it);
  if (slots_.size() > 2 * index_.size() + 16)
    Compact();
}

const std::string* StringMap::Find(std::string_view key) const {
  const auto it = index_.find(std::string(key));
  return it == index_.end() ? nullptr : &slots_[it->second].entry.second;
}

bool StringMap::operator==(const StringMap& o) const {
  return size() == o.size() && std::equal(begin(), end(), o.begin());
}

void StringMap::Compact() {
  std::erase_if(slots_, [](const Slot& s) { return s.removed; });
  for (std::size_t i = 0; i < slots_.size(); ++i)
    index_[slots_[i].entry.first] = i;
}

}  // namespace pursuit
