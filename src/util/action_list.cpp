#include "util/action_list.h"

#include <algorithm>
#include <atomic>

namespace pursuit {

// The change may run several times, each time on a fresh copy, so it must do nothing but edit the
// list it is given. A failed swap loads the current list into old for the next try.
template <class Change>
void ActionList::Replace(Change change) {
  std::shared_ptr<const List> old = std::atomic_load(&list_);
  std::shared_ptr<const List> next;
  do {
    auto copy = std::make_shared<List>(*old);
    change(*copy);
    next = std::move(copy);
  } while (!std::atomic_compare_exchange_weak(&list_, &old, next));
}

void ActionList::Add(const Action& action) {
  Replace([&](List& list) { list.push_back(action); });
}

void ActionList::Remove(const Action& action) {
  Replace([&](List& list) {
    // Searching from the back, removing A from [A, B, A] leaves [A, B].
    auto last = std::find(list.rbegin(), list.rend(), action);
    if (last != list.rend())
      list.erase(std::next(last).base());
  });
}

std::shared_ptr<const ActionList::List> ActionList::Snapshot() const {
  return std::atomic_load(&list_);
}

void ActionList::Invoke() const {
  const std::shared_ptr<const List> taken = Snapshot();
  for (const Action& action : *taken)
    (*action)();
}

}  // namespace pursuit
