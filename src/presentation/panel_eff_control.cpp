#include "presentation/panel_eff_control.h"

#include "engine/animation/tween.h"
#include "engine/loop/engine.h"

namespace game {

PanelEffControl::PanelEffControl() {
  expose("Backtotop", [this] { Backtotop(); });
}

void PanelEffControl::onEnable() {
  auto& e = engine();
  auto& o = obj();
  e.tweens().cancelAll(&o);
  o.localPosition = {_startPoint.x, _startPoint.y, 0};
  eng::moveLocalTo(&o, {_targetPoint.x, _targetPoint.y, o.localPosition.z},
                   engine().time.unscaledDeltaTime * 15, eng::Ease::Default, true);
  a = 0;
  engine().time.timeScale = 0;
  _checka = true;
  // The enabling frame is frame 0 whatever the update order of this frame.
  enabledFrame_ = e.time.frameCount;
}

void PanelEffControl::update() {
  if (!_checka) return;
  if (engine().time.frameCount == enabledFrame_) return;
  if (a == 15 && efff) efff->setActive(true);
  a += 1;
  if (a >= 111) {
    _checka = false;
    engine().time.timeScale = 1;
    if (auto* p = obj().parent()) p->setActive(false);
  } else if (a == 70) {
    Backtotop();
    if (efff) efff->setActive(false);
  }
}

void PanelEffControl::onDisable() {
  // Hidden before its end (the run ended during the show): the game must not stay frozen.
  if (!_checka) return;
  _checka = false;
  if (efff) efff->setActive(false);
  engine().time.timeScale = 1;
}

void PanelEffControl::Backtotop() {
  auto& o = obj();
  eng::moveLocalTo(&o, {_endPoint.x, _endPoint.y, o.localPosition.z},
                   engine().time.unscaledDeltaTime * 40, eng::Ease::Default, true);
}

}  // namespace game
