#include "screens/menu_control.h"

#include "engine/animation/easing.h"
#include "engine/animation/tween.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "platform/platform.h"
#include "screens/ad_calls.h"
#include "state/saved_settings.h"

namespace game {

MenuControl::MenuControl() {
  expose("GDPROk", [this] { GDPROk(); });
  exposeRoutine("_start", [this] { return _start(); });
}

void MenuControl::start() {
  auto& p = engine().settings();
  if (p.getInt(saved::gdprok) != 0) {
    adsShowBanner(engine(), "BOTTOM");
    startRoutine("_start");
  } else {
    GDPRDialog->setActive(true);
  }
  // An absent float reads 0, so a cleared maximum gets its default again; so does one that a
  // damaged file left as no number at all.
  saved::applyDefaultMaxima(engine().settings());
  // The game is laid out for 1280x720 in a window; the engine renders at that size already.
  if (plat::Display* d = engine().rendering().display(); d && d->isFullscreen())
    d->setFullscreen(false);
}

void MenuControl::update() {
  if (engine().input.getKeyDown(eng::KeyCode::Escape)) engine().quit();
}

void MenuControl::GDPROk() {
  GDPRDialog->setActive(false);
  engine().settings().setInt(saved::gdprok, 1);
  adsShowBanner(engine(), "BOTTOM");
  startRoutine("_start");
}

eng::Routine MenuControl::_start() {
  co_await eng::WaitForSeconds(1);
  eng::moveTo(logo.operator->(), kLogoTarget, kFlyTime, eng::Ease::ElasticInOut);
  co_await eng::WaitForSeconds(0.2);
  eng::moveTo(PlayButton.operator->(), kPlayTarget, kFlyTime, eng::Ease::ElasticInOut);
  co_await eng::WaitForSeconds(0.2);
  eng::moveTo(ButtonOpen.operator->(), kOpenTarget, kFlyTime, eng::Ease::ElasticInOut);
}

}  // namespace game
