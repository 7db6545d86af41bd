// A list of actions called together (once per frame, once per fixed step), safe to change from
// several threads while it is being called.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pursuit {

// An action is known by its identity: the same action may be added more than once, and removing
// it takes out one entry.
using Action = std::shared_ptr<const std::function<void()>>;

inline Action MakeAction(std::function<void()> call) {
  return std::make_shared<const std::function<void()>>(std::move(call));
}

// Copy on write: every change builds a new list and swaps it in by compare-and-swap, retrying
// until no other change came in between, so concurrent changes are never lost. A call walks the
// list it took at its start; changes made meanwhile count from the next call.
class ActionList {
 public:
  using List = std::vector<Action>;

  // Appends the action.
  void Add(const Action& action);
  // Takes out the last occurrence of the action, if any.
  void Remove(const Action& action);
  // The list as it stands now.
  std::shared_ptr<const List> Snapshot() const;
  std::size_t Count() const { return Snapshot()->size(); }
  // Calls every action in list order. An exception from one stops the walk and is passed on.
  void Invoke() const;

 private:
  template <class Change>
  void Replace(Change change);

  std::shared_ptr<const List> list_ = std::make_shared<const List>();
};

}  // namespace pursuit
