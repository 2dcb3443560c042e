/*
 * The three getters hand their key, fallback and first-start value to one helper, which picks
 * between saved and fixed values.
 */
#include "state/run_limits.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

namespace {
float limit(eng::Engine& e, const char* key, float absent, float daily) {
  // An empty day marks an ordinary run; otherwise the saved value and absent are both ignored.
  return world(e).daily.day.empty() ? e.settings().getFloat(key, absent) : daily;
}
}  // namespace

float maxHeart(eng::Engine& e, float absent) {
  return limit(e, saved::hp, absent, saved::defaultHp);
}

float maxMana(eng::Engine& e, float absent) {
  return limit(e, saved::mana, absent, saved::defaultMana);
}

float kaltorSeconds(eng::Engine& e, float absent) {
  return limit(e, saved::kaltor, absent, saved::defaultKaltor);
}

}  // namespace game
