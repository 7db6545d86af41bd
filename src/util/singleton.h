// One-instance base for components that exist once per program run (the scene loader, the
// location service, the frame-event hub, the map camera).
#pragma once

#include <mutex>
#include <string>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/type_name.h"

namespace pursuit {

template <class T>
class Singleton : public Component {
 public:
  // The instance: the one already made, else an existing T among all loaded objects, else a
  // new object "T (Singleton)" in the set that survives scene changes. Never null.
  static T& Instance();

 protected:
  ~Singleton() override {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Instance == this)
      m_Instance = nullptr;
  }

 private:
  static inline std::mutex m_Lock;
  static inline T* m_Instance = nullptr;
};

template <class T>
T& Singleton<T>::Instance() {
  std::lock_guard<std::mutex> guard(m_Lock);
  if (m_Instance == nullptr || m_Instance->destroyed()) {
    Engine& engine = Engine::Current();
    m_Instance = engine.template FindObjectOfType<T>(true);
    if (m_Instance == nullptr) {
      engine.log().Info("Creating new singleton");
      GameObject& holder = engine.scenes().persistent().CreateRoot(TypeName<T>() + " (Singleton)");
      m_Instance = &holder.AddComponent<T>();
    }
  }
  return *m_Instance;
}

}  // namespace pursuit
