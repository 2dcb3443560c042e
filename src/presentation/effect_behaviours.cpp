/*
 * Small effect scripts that act mostly on being enabled or started, then leave the rest to tweens,
 * timed destroys or a named invoke. The two mode-coloured ones read the hero's _kal at that
 * moment, so a later mode change shows only after the next enabling. Both throw when no hero is
 * found, but accept a missing renderer or particle system.
 */
#include "presentation/effect_behaviours.h"

#include "engine/animation/tween.h"
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "state/run_state.h"

namespace game {

eng::Color modeColor(int kal) {
  if (kal == 0) return {0.76f, 0.89f, 1, 1};
  return {1, 0.75f, 0.3f, 1};
}

void effVexacontrol::onEnable() {
  auto* parent = obj().parent();
  if (!parent) throw eng::MissingReference("beam effect has no hero parent");
  auto* hero = parent->getComponent<Hero>();
  if (!hero) throw eng::MissingReference("beam effect's parent has no PlayerControl");
  if (auto* sr = getComponent<eng::SpriteRenderer>())
    sr->color = modeColor(static_cast<int>(hero->_kal));
}

void effskill1Control::onEnable() {
  auto* player = scene().findWithTag("Player");
  Hero* hero = player ? player->getComponent<Hero>() : nullptr;
  if (!hero) throw eng::MissingReference("no hero tagged \"Player\" for the skill particles");
  if (auto* ps = getComponent<eng::ParticleSystem>())
    ps->setStartColor(modeColor(static_cast<int>(hero->_kal)));
}

void controlEffStart::start() {
  // The tween and the removal below share 0.5 s, so the flash goes just as it reaches full size.
  eng::scaleTo(&obj(), {6, 6, 0}, 0.5f);
  scene().destroy(&obj(), 0.5f);
}

gifteffControl::gifteffControl() {
  expose("invi", [this] { invi(); });
}

void gifteffControl::onEnable() {
  // The invoke finds the method by the name exposed in the constructor; the two strings must
  // match.
  invoke("invi", 2.5f);
}

void gifteffControl::invi() {
  obj().setActive(false);
}

void lbeffgift::onEnable() {
  // Starting from zero on each enabling lets a reused label pop in again.
  obj().localScale = {0, 0, 0};
  eng::scaleTo(&obj(), {1, 1, 0}, 0.3f, eng::Ease::BackOut);
}

namespace {
// Walks down the whole tree but skips inactive children along with everything below them.
void layerParticles(eng::GameObject& o) {
  for (auto* ps : o.getComponents<eng::ParticleSystem>()) {
    ps->sortingLayer = "Player";
    ps->sortingOrder = 10;
  }
  for (auto* ch : o.children())
    if (ch->activeSelf()) layerParticles(*ch);
}

void activateAll(eng::GameObject& o) {
  o.setActive(true);
  for (auto* ch : o.children()) activateAll(*ch);
}
}  // namespace

void particleRenderControl::start() {
  scene().destroy(&obj(), 3);
  layerParticles(obj());
}

void destroyGOBS::start() {
  scene().destroy(&obj(), timeDelay);
}

// Nothing latches after the delay, so the tree is switched on again each frame while this runs.
void activateWithDelay::update() {
  delayTime += engine().time.deltaTime;
  if (delayTime > delay && activateThis) activateAll(*activateThis);
}

void soundOnStart::start() {
  if (!clip.empty()) engine().audio().play(clip);
}

}  // namespace game
