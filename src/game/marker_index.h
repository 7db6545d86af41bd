// The game scene's markers by id, kept from one answer to the next: a steady poll finds every
// marker without hashing the whole list again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/handle.h"

namespace pursuit {

// `Id` names the marker's id field. The index is rebuilt whenever the list is no longer the one
// it was built from: a marker added, dropped, moved, destroyed or given another id.
template <class T, std::string T::*Id>
class MarkerIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Brings the index up to date with `markers`; call before Find once per answer.
  void Sync(const std::vector<Handle<T>>& markers) {
    if (!Matches(markers))
      Rebuild(markers);
  }

  // The position of the first live marker with this id, as a walk from the front finds it.
  std::size_t Find(std::string_view id) const {
    const auto found = at_.find(id);
    return found == at_.end() ? npos : found->second;
  }

 private:
  bool Matches(const std::vector<Handle<T>>& markers) const {
    if (markers.size() != handles_.size())
      return false;
    for (std::size_t i = 0; i < markers.size(); ++i) {
      const T* marker = markers[i];
      if (!marker || !(markers[i].id() == handles_[i]) || marker->*Id != ids_[i])
        return false;
    }
    return true;
  }

  void Rebuild(const std::vector<Handle<T>>& markers) {
    at_.clear();
    handles_.clear();
    ids_.clear();
    handles_.reserve(markers.size());
    ids_.reserve(markers.size());
    for (const Handle<T>& handle : markers) {
      const T* marker = handle;
      handles_.push_back(handle.id());
      ids_.push_back(marker ? marker->*Id : std::string());
    }
    // Keys view ids_, which stays as it is until the next rebuild.
    at_.reserve(markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
      if (markers[i])
        at_.try_emplace(ids_[i], i);
    }
  }

  std::vector<ObjectId> handles_;
  std::vector<std::string> ids_;
  std::unordered_map<std::string_view, std::size_t> at_;
};

}  // namespace pursuit
