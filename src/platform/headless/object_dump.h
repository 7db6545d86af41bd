// The headless dump: the device's state and the loaded objects as JSON Lines.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/device.h"

namespace pursuit {

class Engine;
class GameObject;
class HeadlessDevice;

// What the device did that the dump shows: the headless device records it, the browser's
// adapters count it.
struct DeviceEffects {
  Platform platform = Platform::Desktop;
  int vibrations = 0;
  bool keepScreenOn = false;
  std::vector<std::string> openedUrls;
};
DeviceEffects EffectsOf(const HeadlessDevice& device);

nlohmann::ordered_json DescribeDevice(const Engine& engine, const DeviceEffects& device);
nlohmann::ordered_json DescribeObject(const GameObject& object);

// The text an object shows: its own label's or field's, else the first one below it.
std::optional<std::string> ShownText(const GameObject& object);

// Writes the device line, then one line for every object of the loaded scenes (or of the
// subtree rooted at `subtree`), parents before children.
void WriteDump(std::ostream& out, const Engine& engine, const DeviceEffects& device,
               const GameObject* subtree);

}  // namespace pursuit
