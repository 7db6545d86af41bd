/*
 * Keeps sprites and template builders in maps filled by registration and read by key. A failed
 * lookup is logged and returns nullptr, so callers must check the result.
 */
#include "platform/resources.h"

#include "platform/debug_log.h"
#include "platform/game_object.h"

namespace pursuit {

void Resources::RegisterSprite(const std::string& path) {
  // Registering a path again assigns into the same map node, so pointers handed out by LoadSprite
  // stay valid.
  sprites_[path] = Sprite{path};
}

const Sprite* Resources::LoadSprite(const std::string& path) const {
  auto it = sprites_.find(path);
  if (it == sprites_.end()) {
    log_.Warning("picture '" + path + "' is not registered; add it to the scene configuration");
    return nullptr;
  }
  return &it->second;
}

void Resources::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
  // A name registered again takes the new builder for later copies.
  templates_[name] = std::move(builder);
}

GameObject* Resources::Instantiate(const std::string& name, GameObject& parent) const {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    log_.Error("template '" + name + "' is not registered; register it in its scene builder");
    return nullptr;
  }
  // Built asleep and woken whole, so each component's Awake sees the complete copy.
  GameObject& instance = parent.AddChild(name);
  instance.SetActive(false);
  it->second(instance);
  instance.SetActive(true);
  return &instance;
}

}  // namespace pursuit
