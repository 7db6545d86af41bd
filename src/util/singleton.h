// One-instance base for components that exist once per engine (the scene loader, the location
// service, the frame-event hub, the map camera).
#pragma once

#include <mutex>
#include <string>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/type_name.h"

namespace pursuit {

template <class T>
class Singleton : public Component {
 public:
  // The engine's instance: the one already made, else an existing T among all loaded objects,
  // else a new object "T (Singleton)" in the set that survives scene changes. Never null.
  static T& Instance(Engine& engine);

 private:
  // Kept by each engine, so two engines have two instances.
  struct Slot {
    Handle<T> m_Instance;
  };
  static inline std::mutex m_Lock;
};

template <class T>
T& Singleton<T>::Instance(Engine& engine) {
  std::lock_guard<std::mutex> guard(m_Lock);
  Handle<T>& instance = engine.template Local<Slot>().m_Instance;
  T* found = instance.Get();
  if (found == nullptr || found->destroyed()) {
    found = engine.template FindObjectOfType<T>(true);
    if (found == nullptr) {
      engine.log().Info("Creating new singleton");
      GameObject& holder = engine.scenes().persistent().CreateRoot(TypeName<T>() + " (Singleton)");
      found = &holder.AddComponent<T>();
    }
    instance = found;
  }
  return *found;
}

}  // namespace pursuit
