// Templates of the screens: the burst a purchase leaves at its button.
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "presentation/effect_behaviours.h"
#include "scenes/parts.h"

namespace game {

// At 240 a second for 0.12 s a burst is about 29 sparks, so the cap of 60 does not cut it short.
void registerScreenTemplates(eng::Engine& e) {
  e.registerTemplate("effPush", [](eng::GameObject& o) {
    eng::ParticleSettings p;
    p.startColor = {1, 0.85f, 0.3f, 1};
    p.emissionRate = 240;
    p.duration = 0.12f;
    p.lifetime = 0.6f;
    p.lifetimeJitter = 0.3f;
    p.speedMin = 2;
    p.speedMax = 4.5f;
    p.spreadDeg = 360;
    p.startSize = 0.22f;
    p.endSize = 0.04f;
    p.sprite = "spark";
    p.maxParticles = 60;
    auto* ps = o.addComponent<eng::ParticleSystem>(p, 7);
    ps->sortingLayer = "Effect";
    // Longer than emission, lifetime and jitter added together: 0.12 + 0.6 + 0.3 = 1.02.
    o.addComponent<destroyGOBS>(1.2f);
  });
}

}  // namespace game
