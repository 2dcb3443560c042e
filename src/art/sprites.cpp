/*
 * Registers the pictures of every area by passing one render system to their registration
 * functions in turn.
 */
#include "art/art.h"
#include "art/style.h"
#include "engine/render/render_system.h"

namespace art {

void registerSprites(eng::RenderSystem& r) {
  registerHeroSprites(r);
  registerWorldSprites(r);
  registerEffectSprites(r);
  registerBackgroundSprites(r);
  registerUiSprites(r);
  registerIconSprites(r);
}

}  // namespace art
