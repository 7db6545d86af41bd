// A map from string to string that keeps insertion order: the game-parameter map, sent as a
// JSON object in that order.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pursuit {

class StringMap {
 public:
  using Entry = std::pair<std::string, std::string>;

 private:
  struct Slot {
    Entry entry;
    bool removed = false;
  };
  using Slots = std::vector<Slot>;

 public:
  // A key already present keeps its place and takes the new value. Constant time on average
  // (a small map is searched in place, a larger one through a hash index), so an answer with
  // many keys decodes in time linear in its size.
  void Set(std::string key, std::string value);
  // Constant time on average: the entry is only marked, and the list is compacted once the
  // removed entries outnumber the others.
  void Erase(std::string_view key);
  const std::string* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // Walks the entries in insertion order, skipping removed ones.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator() = default;
    reference operator*() const { return it_->entry; }
    pointer operator->() const { return &it_->entry; }
    const_iterator& operator++() {
      ++it_;
      SkipRemoved();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& o) const { return it_ == o.it_; }

   private:
    friend class StringMap;
    const_iterator(Slots::const_iterator it, Slots::const_iterator end) : it_(it), end_(end) {
      SkipRemoved();
    }
    void SkipRemoved() {
      while (it_ != end_ && it_->removed)
        ++it_;
    }
    Slots::const_iterator it_{};
    Slots::const_iterator end_{};
  };

  const_iterator begin() const { return {slots_.begin(), slots_.end()}; }
  const_iterator end() const { return {slots_.end(), slots_.end()}; }

  // The same entries in the same order.
  bool operator==(const StringMap& o) const;

 private:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
  // From this many slots on, keys are found through index_.
  static constexpr std::size_t kIndexedFrom = 16;

  std::size_t Locate(std::string_view key) const;
  void Index();
  void Compact();

  Slots slots_;
  std::size_t live_ = 0;
  std::unordered_map<std::string, std::size_t> index_;  // live keys to their slot
};

}  // namespace pursuit
