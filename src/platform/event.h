// Ordered list of handlers that scene builders wire and components raise.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pursuit {

// Handlers run in the order they were added. A handler may add or remove handlers while the
// event is raised: the walk uses a snapshot, and a handler removed during the walk is skipped.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using HandlerId = std::size_t;

  HandlerId Add(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{++lastId_, std::move(handler), false});
    entries_.push_back(entry);
    return entry->id;
  }

  void Remove(HandlerId id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        entries_.erase(it);
        return;
      }
    }
  }

  void Clear() {
    for (auto& entry : entries_)
      entry->removed = true;
    entries_.clear();
  }

  std::size_t Count() const { return entries_.size(); }

  void Invoke(Args... args) const {
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) {
      if (!entry->removed)
        entry->handler(args...);
    }
  }

 private:
  struct Entry {
    HandlerId id;
    Handler handler;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  HandlerId lastId_ = 0;
};

}  // namespace pursuit
