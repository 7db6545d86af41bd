// Pictures by resource path and object templates by name, registered by the scene configuration.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace pursuit {

class DebugLog;
class GameObject;

struct Sprite {
  std::string path;  // such as "Sprites/ghost"
};

class Resources {
 public:
  using TemplateBuilder = std::function<void(GameObject& instance)>;

  explicit Resources(DebugLog& log) : log_(log) {}

  void RegisterSprite(const std::string& path);
  // The picture, or nullptr with a warning when nothing is registered under the path.
  const Sprite* LoadSprite(const std::string& path) const;

  // A template fills a fresh object (named after the template) with its children and components.
  void RegisterTemplate(const std::string& name, TemplateBuilder builder);
  // A new child of parent built from the template; nullptr with an error when it is unknown.
  GameObject* Instantiate(const std::string& name, GameObject& parent) const;

 private:
  DebugLog& log_;
  std::map<std::string, Sprite> sprites_;
  std::map<std::string, TemplateBuilder> templates_;
};

}  // namespace pursuit
