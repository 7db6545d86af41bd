// A scene: a named set of root objects loaded and removed together.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/game_object.h"

namespace pursuit {

class Engine;

class Scene {
 public:
  Scene(std::string name, int buildIndex, Engine& engine);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  const std::string& name() const { return name_; }
  // Position in the registered scene list; -1 for the set of objects that survive scene changes.
  int buildIndex() const { return buildIndex_; }
  // Loaded scenes run; a scene being built is not yet loaded, so nothing in it wakes up.
  bool isLoaded() const { return loaded_; }
  Engine& engine() const { return engine_; }

  GameObject& CreateRoot(std::string name);
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

 private:
  friend class GameObject;
  friend class SceneManager;
  friend class Engine;

  std::string name_;
  int buildIndex_;
  Engine& engine_;
  bool loaded_ = false;
  // Which load of the scene list this is; a later scene at the same address has another.
  std::uint64_t serial_ = 0;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace pursuit
