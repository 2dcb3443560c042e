#include "state/thumbs.h"

#include "engine/loop/engine.h"

namespace game {

Thumbs thumbs(const eng::Engine& e) {
  const float css = e.touchPixel();  // screen pixels per CSS pixel, 0 without a touch screen
  if (!(css > 0)) return {};
  const float ref = css / e.config().referenceScale();  // reference pixels per CSS pixel
  // Half a CSS pixel to spare: the page rounds the frame's size to whole pixels.
  return {48.5f * ref, 8.5f * ref, 12.5f * ref};
}

}  // namespace game
