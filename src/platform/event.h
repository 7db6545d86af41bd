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
// The snapshot is the list itself, shared while it is walked and copied only when a handler
// changes it then, so raising an event costs no allocation.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using HandlerId = std::size_t;

  HandlerId Add(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{++lastId_, std::move(handler), false});
    Writable().push_back(entry);
    return entry->id;
  }

  void Remove(HandlerId id) {
    if (!entries_)
      return;
    for (std::size_t i = 0; i < entries_->size(); ++i) {
      if ((*entries_)[i]->id == id) {
        (*entries_)[i]->removed = true;
        List& list = Writable();
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  void Clear() {
    if (!entries_)
      return;
    for (auto& entry : *entries_)
      entry->removed = true;
    entries_.reset();
  }

  std::size_t Count() const { return entries_ ? entries_->size() : 0; }

  void Invoke(Args... args) const {
    if (!entries_)
      return;
    // Held here, the walked list outlives any change a handler makes (and the event itself).
    const std::shared_ptr<const List> snapshot = entries_;
    for (const auto& entry : *snapshot) {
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
  using List = std::vector<std::shared_ptr<Entry>>;

  // The list to change: a copy while a walk (or a copied event) shares it.
  List& Writable() {
    if (!entries_)
      entries_ = std::make_shared<List>();
    else if (entries_.use_count() > 1)
      entries_ = std::make_shared<List>(*entries_);
    return *entries_;
  }

  std::shared_ptr<List> entries_;
  HandlerId lastId_ = 0;
};

}  // namespace pursuit
