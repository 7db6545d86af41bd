// The loading screen's bar: its slider closes a tenth of the gap to the loader's progress each
// frame, which smooths the progress moving back while two phases write it.
#pragma once

#include "platform/component.h"
#include "platform/slider.h"

namespace pursuit {

class LoadingBar : public Component {
 public:
  // The slider on the same object.
  pursuit::Slider* Slider() const { return slider; }

 protected:
  void Awake() override { slider = GetComponent<pursuit::Slider>(); }
  void Update() override;

 private:
  pursuit::Slider* slider = nullptr;
};

}  // namespace pursuit
