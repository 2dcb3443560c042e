// The two platform costs a busy run puts on every frame: one physics step with 300 moving trigger
// areas (objects moved by their transforms, projectiles by their bodies, the camera's area), and
// one full 1280x720 frame of 300 sprites drawn into the software surface.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"

namespace {

struct Toucher : eng::Component {
  long* enters;
  explicit Toucher(long* n) : enters(n) {}
  void onTriggerEnter2D(eng::Collider2D&) override { ++*enters; }
};

void addCamera(eng::Scene& s) {
  eng::GameObject* cam = s.create("Main Camera");
  cam->tag = "MainCamera";
  cam->addComponent<eng::Camera>();
  cam->addComponent<eng::BoxCollider2D>(eng::Vec2{13.8f, 8.2f});
}

void BM_PhysicsStep300Triggers(benchmark::State& state) {
  eng::EngineConfig cfg;
  cfg.render = false;
  cfg.audio = false;
  eng::Engine e(cfg);
  long enters = 0;
  const int n = static_cast<int>(state.range(0));
  e.registerScene("bench", [&](eng::Scene& s) {
    addCamera(s);
    eng::GameObject* hero = s.create("Hero");
    hero->tag = "Player";
    hero->addComponent<eng::BoxCollider2D>(eng::Vec2{1, 1.4f});
    auto* rb = hero->addComponent<eng::Rigidbody2D>();
    rb->gravityScale = 0;
    rb->freezeRotation = true;
    for (int i = 0; i < n; ++i) {
      eng::GameObject* o = s.create("o");
      o->localPosition = {-8 + 16.0f * e.random.value(), -3.5f + 7.0f * e.random.value(), 0};
      if (i % 6 == 0) {
        // Projectiles: flying on their bodies.
        o->tag = "bulletskill";
        o->addComponent<eng::BoxCollider2D>(eng::Vec2{0.8f, 0.4f});
        auto* b = o->addComponent<eng::Rigidbody2D>();
        b->gravityScale = 0;
        b->freezeRotation = true;
      } else {
        o->tag = i % 3 == 0 ? "gold" : "enemy";
        o->addComponent<eng::CircleCollider2D>(i % 3 == 0 ? 0.18f : 0.5f);
      }
      o->addComponent<Toucher>(&enters);
    }
  });
  e.loadSceneNow("bench");
  e.frame();
  std::vector<eng::GameObject*> walkers;
  std::vector<eng::Rigidbody2D*> shots;
  for (auto& o : e.scene().objects()) {
    if (o->tag == "enemy" || o->tag == "gold") walkers.push_back(o.get());
    if (o->tag == "bulletskill") shots.push_back(o->getComponent<eng::Rigidbody2D>());
  }
  for (auto* s : shots) s->setVelocity({9, 0});
  for (auto _ : state) {
    // What the behaviours do each frame: drift left, wrap round at the edges.
    for (auto* o : walkers) {
      eng::Vec3 p = o->position();
      p.x = p.x < -8 ? 8 : p.x - 0.05f;
      o->setPosition(p);
    }
    for (auto* s : shots) {
      eng::GameObject* o = s->gameObject();
      if (o->position().x > 8) o->setPosition({-8, o->position().y, 0});
    }
    e.physics().step(1.0f / 60);
  }
  state.counters["bodies"] = e.physics().bodyCount();
  state.counters["enters_per_step"] =
      benchmark::Counter(static_cast<double>(enters), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PhysicsStep300Triggers)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_RenderFrame300Sprites(benchmark::State& state) {
  eng::EngineConfig cfg;
  cfg.render = true;
  cfg.audio = false;
  cfg.width = 1280;
  cfg.height = 720;
  eng::Engine e(cfg);
  const int n = static_cast<int>(state.range(0));
  const bool rotate = state.range(1) != 0;  // every fourth sprite turned, as spinning pickups are
  // Sprite art as the game registers it: drawn once into a texture, then stretched and tinted.
  e.rendering().registerSprite("blob", 96, 96, [](eng::Canvas& c) {
    c.clear({0, 0, 0, 0});
    c.fillCircle({48, 48}, 44, eng::Paint{eng::Color{0.9f, 0.6f, 0.3f, 1}});
  });
  e.rendering().registerSprite("tile", 64, 64, [](eng::Canvas& c) {
    c.clear({0.3f, 0.5f, 0.8f, 1});
  });
  e.registerScene("bench", [&, rotate](eng::Scene& s) {
    addCamera(s);
    for (int i = 0; i < n; ++i) {
      eng::GameObject* o = s.create("sprite");
      o->localPosition = {-6.4f + 12.8f * e.random.value(), -3.6f + 7.2f * e.random.value(), 0};
      const float turn = 360 * e.random.value();
      o->localRotation = rotate && i % 4 == 0 ? turn : 0;
      const float size = 0.3f + 1.2f * e.random.value();
      auto* sr = o->addComponent<eng::SpriteRenderer>(
          i % 2 ? "blob" : "tile", eng::Vec2{size, size}, i % 3 ? "Enemy" : "Pickup", i % 7);
      sr->color = {1, 1, 1, i % 5 == 0 ? 0.6f : 1.0f};
    }
  });
  e.loadSceneNow("bench");
  e.frame();
  eng::RenderSystem& rs = e.rendering();
  rs.capture();  // paints the sprites into their textures once
  for (auto _ : state) {
    rs.requestFrame();
    rs.render();
    rs.renderer()->finishFrame();  // the software renderer draws what was queued
  }
  state.counters["frames"] = static_cast<double>(rs.framesDrawn());
}
BENCHMARK(BM_RenderFrame300Sprites)->Args({300, 1})->Args({300, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
