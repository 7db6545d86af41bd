// A map from string to string that keeps insertion order: the game-parameter map, sent as a
// JSON object in that order.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pursuit {

class StringMap {
 public:
  using Entry = std::pair<std::string, std::string>;

  // A key already present keeps its place and takes the new value.
  void Set(std::string key, std::string value) {
    for (auto& e : entries_) {
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(std::move(key), std::move(value));
  }
  void Erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == key) {
        entries_.erase(it);
        return;
      }
    }
  }
  const std::string* Find(std::string_view key) const {
    for (const auto& e : entries_) {
      if (e.first == key)
        return &e.second;
    }
    return nullptr;
  }
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool operator==(const StringMap&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace pursuit
