/*
 * On waking, draws one entry of images, each equally likely, from a generator that is seeded once
 * and shared by the whole program.
 */
#include "util/random_ui_image.h"

#include <random>

#include "platform/debug_log.h"
#include "platform/game_object.h"

namespace pursuit {
namespace {

std::mt19937& Generator() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

void RandomUIImage::Awake() {
  image = GetComponent<Image>();
  if (!image || images.empty()) {
    log().Warning("RandomUIImage on '" + gameObject().name + "' needs an image and pictures");
    return;
  }
  // Both bounds are inclusive; the empty list has returned above, so size() - 1 cannot wrap.
  std::uniform_int_distribution<std::size_t> pick(0, images.size() - 1);
  image->sprite = images[pick(Generator())];
}

}  // namespace pursuit
