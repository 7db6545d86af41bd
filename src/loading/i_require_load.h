// Implemented by a scene component that needs time after its scene has loaded; the scene
// loader waits for it.
#pragma once

namespace pursuit {

class IRequireLoad {
 public:
  virtual ~IRequireLoad() = default;
  // The component's estimated loading time: its weight in the get-ready phase. Read once per
  // scene change.
  virtual float EstimatedLoadTime() const = 0;
  // How far the component is, 0 to 1 (the loader clamps it). Read every frame while waiting.
  virtual float Progress() const = 0;
};

}  // namespace pursuit
