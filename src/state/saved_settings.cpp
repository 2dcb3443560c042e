#include "state/saved_settings.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"

namespace game::saved {

int applyBestScore(eng::SettingsStore& p, float score) {
  int stored = p.getInt(best);
  // Truncation toward zero; a score beyond the int range is held at its edge.
  int run = std::isfinite(score)
                ? static_cast<int>(std::clamp(std::trunc(score), -2147483520.0f, 2147483520.0f))
                : 0;
  if (stored < run) p.setInt(best, run);
  return p.getInt(best);
}

void applyDefaultMaxima(eng::SettingsStore& p) {
  // Also one that a damaged file left as no number at all (a hero who never dies, a gauge
  // divided by infinity).
  auto unset = [&](const char* key) {
    return !(std::isfinite(p.getFloat(key)) && p.getFloat(key) != 0);
  };
  if (unset(hp)) p.setFloat(hp, defaultHp);
  if (unset(mana)) p.setFloat(mana, defaultMana);
  if (unset(kaltor)) p.setFloat(kaltor, defaultKaltor);
}

}  // namespace game::saved
