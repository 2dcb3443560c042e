#include "state/run_limits.h"

#include "engine/loop/engine.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

namespace {
float limit(const char* key, float absent, float daily) {
  return world().daily.day.empty() ? eng::prefs().getFloat(key, absent) : daily;
}
}  // namespace

float maxHeart(float absent) {
  return limit(saved::hp, absent, saved::defaultHp);
}

float maxMana(float absent) {
  return limit(saved::mana, absent, saved::defaultMana);
}

float kaltorSeconds(float absent) {
  return limit(saved::kaltor, absent, saved::defaultKaltor);
}

}  // namespace game
