// The page's canvas: its size in engine pixels, and one frame's draw list handed over whole.
#pragma once

#include "platform/vector_math.h"
#include "platform/web/draw_list.h"

namespace pursuit {

// The canvas in engine pixels: the page scales it so that the user interface, laid out for a
// 1080 x 1920 portrait screen, fits whatever the window's shape and pixel ratio.
Vec2 WebCanvasSize();

// One crossing into the page per frame.
void PresentDrawList(const DrawList& list);

}  // namespace pursuit
