// A component that records its lifecycle calls, to show their order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"

namespace pursuit::testing {

class Probe : public Component {
 public:
  Probe(std::vector<std::string>& record, std::string label)
      : record_(record), label_(std::move(label)) {}

  // Runs inside Update, after the call is recorded.
  std::function<void(Probe&)> onUpdate;
  std::function<void(Probe&)> onAwake;

 protected:
  void Awake() override {
    Note("Awake");
    if (onAwake)
      onAwake(*this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override {
    Note("Update");
    if (onUpdate)
      onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* step) { record_.push_back(label_ + "." + step); }
  std::vector<std::string>& record_;
  std::string label_;
};

}  // namespace pursuit::testing
