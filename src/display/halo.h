// A glow around a display object, switched on and off by effects such as BlinkLight.
#pragma once

#include "platform/graphic.h"

namespace pursuit {

class Halo : public Graphic {};

}  // namespace pursuit
