#include "platform/web/web_canvas.h"

#include <emscripten.h>

namespace pursuit {
namespace {

// The JavaScript bodies are not C++: clang-format would break them.
// clang-format off
EM_JS(void, web_canvas_size, (float* out), {
  const s = PursuitHost.canvas.size();
  HEAPF32[out >> 2] = s[0];
  HEAPF32[(out >> 2) + 1] = s[1];
});
EM_JS(void, web_canvas_draw, (const float* numbers, int count, const char* strings, int length), {
  PursuitHost.canvas.draw(HEAPF32.subarray(numbers >> 2, (numbers >> 2) + count),
                          HEAPU8.subarray(strings, strings + length));
});
// clang-format on

}  // namespace

Vec2 WebCanvasSize() {
  float s[2] = {};
  web_canvas_size(s);
  return {s[0], s[1]};
}

void PresentDrawList(const DrawList& list) {
  web_canvas_draw(list.numbers().data(), static_cast<int>(list.numbers().size()),
                  list.strings().data(), static_cast<int>(list.strings().size()));
}

}  // namespace pursuit
