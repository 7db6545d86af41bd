// Keeps a user-interface element a centred column no wider than an upright phone's layout on a
// screen held on its side (a big screen showing the game), so what was laid out together stays
// together; on an upright screen it spans the whole width.
#pragma once

#include "platform/component.h"

namespace pursuit {

class ScreenColumn : public Component {
 public:
  // The layout's width in user-interface pixels.
  float width = 1080;

 protected:
  void Start() override { Fit(); }
  void Update() override { Fit(); }

 private:
  void Fit();
};

}  // namespace pursuit
