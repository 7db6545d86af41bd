// Picks a text colour that stays readable on a given background, by the contrast ratio that
// the web's accessibility guidelines use.
#pragma once

#include "platform/vector_math.h"

namespace pursuit {

// Black or white, whichever contrasts more with the background: on every opaque colour the
// better of the two reaches at least 4.58:1.
Color ReadableTextOn(Color background);

}  // namespace pursuit
