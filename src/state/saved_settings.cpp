#include "state/saved_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/engine.h"
#include "engine/storage/settings_store.h"

namespace game::saved {

int applyBestScore(float score) {
  auto& p = eng::prefs();
  int stored = p.getInt(best);
  // Truncation toward zero; a score beyond the int range is held at its edge.
  int run = std::isfinite(score)
                ? static_cast<int>(std::clamp(std::trunc(score), -2147483520.0f, 2147483520.0f))
                : 0;
  if (stored < run) p.setInt(best, run);
  return p.getInt(best);
}

void applyDefaultMaxima() {
  auto& p = eng::prefs();
  if (p.getFloat(hp) == 0) p.setFloat(hp, defaultHp);
  if (p.getFloat(mana) == 0) p.setFloat(mana, defaultMana);
  if (p.getFloat(kaltor) == 0) p.setFloat(kaltor, defaultKaltor);
}

}  // namespace game::saved
