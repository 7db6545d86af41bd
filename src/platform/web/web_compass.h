// The heading from the browser's device orientation: the absolute event where the browser has
// it, the compass heading on iOS (whose permission the page asks for on the first tap).
#pragma once

#include "platform/location_service.h"

namespace pursuit {

class WebCompass final : public Compass {
 public:
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }
  // 0 until the device has reported a heading (desktops never do).
  float TrueHeading() const override;
  float MagneticHeading() const override { return TrueHeading(); }

 private:
  bool enabled_ = false;
};

}  // namespace pursuit
