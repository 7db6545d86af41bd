// The handle a component holds another object or component by across frames: it reads as "not
// set" once its target is gone, even when a new one reuses the address.
#pragma once

#include "platform/object_registry.h"

namespace pursuit {

// A handle to a GameObject or a Component (or a type derived from one). It converts to a plain
// pointer, resolved on every use in constant time: nullptr once the target has been freed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(T* target) {  // NOLINT: wiring assigns plain pointers
    if (target) {
      registry_ = &target->registry();
      id_ = target->objectId();
      target_ = target;
    }
  }
  Handle(T& target) : Handle(&target) {}  // NOLINT
  template <class U>
  Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {}  // NOLINT

  T* Get() const { return registry_ && registry_->Alive(id_) ? target_ : nullptr; }
  operator T*() const { return Get(); }  // NOLINT
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  void Reset() { *this = Handle(); }
  ObjectId id() const { return id_; }

 private:
  const ObjectRegistry* registry_ = nullptr;
  ObjectId id_;
  T* target_ = nullptr;
};

}  // namespace pursuit
