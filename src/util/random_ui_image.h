// Shows one picture, chosen at random from a list, on the image of its element.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/image.h"
#include "platform/resources.h"

namespace pursuit {

class RandomUIImage : public Component {
 public:
  // Needs at least one; with none the image is left as it is and a warning is logged.
  std::vector<const Sprite*> images;

 protected:
  void Awake() override;

 private:
  Handle<Image> image;
};

}  // namespace pursuit
