/*
 * Creates and owns a scene's root objects; each sits behind its own unique_ptr, so references from
 * CreateRoot survive growth of roots_.
 */
#include "platform/scene.h"

namespace pursuit {

Scene::Scene(std::string name, int buildIndex, Engine& engine)
    : name_(std::move(name)), buildIndex_(buildIndex), engine_(engine) {}

Scene::~Scene() {
  roots_.clear();
}

GameObject& Scene::CreateRoot(std::string name) {
  roots_.push_back(std::make_unique<GameObject>(std::move(name), *this, nullptr));
  return *roots_.back();
}

}  // namespace pursuit
