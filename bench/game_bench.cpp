// What a play frame and a rendered frame cost, each beside a baseline doing the same work
// straight on the libraries (Box2D sensors moving and reporting, a world matched to the play
// frame's pairs and touching contacts; SDL drawing textured quads).
// The ratios printed at the end are the figures that matter: they hold across machines.
#include <benchmark/benchmark.h>

#include <random>

#include "art/art.h"
#include "baseline/baselines.h"
#include "baseline/ratio_report.h"
#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "scenes/game_scenes.h"
#include "state/world.h"

namespace {

// A live "play" scene kept at n opponents, shots and pickups (a third each): whatever is
// killed, collected or leaves the view is replaced before the next frame, as spawners would.
void BM_PlayFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::EngineConfig cfg;
  cfg.render = false;
  cfg.audio = false;
  eng::Engine e(cfg);
  game::registerGame(e);
  e.settings().setFloat("hp", 100);
  e.settings().setFloat("mana", 200);
  e.settings().setFloat("kaltor", 10);
  e.loadSceneNow("play");
  e.frame();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> x(-3.0f, 6.2f), y(-3.2f, 3.2f);
  const char* kinds[3][2] = {{"enemy1", "enemy"}, {"skilufo", "enemy"}, {"coin", "gold"}};
  auto topUp = [&] {
    int have[3] = {};
    for (const auto& o : e.scene().objects()) {
      if (!o || o->pendingRemoval() || !o->activeInHierarchy()) continue;
      for (int k = 0; k < 3; ++k)
        if (o->name == kinds[k][0]) ++have[k];
    }
    for (int k = 0; k < 3; ++k)
      for (int i = have[k]; i < n / 3; ++i) {
        auto* o = e.scene().instantiate(kinds[k][0], {x(rng), y(rng), 0});
        o->name = kinds[k][0];
      }
  };
  for (auto _ : state) {
    game::world().run.heart = 1e9f;  // the hero stays, whatever hits him
    topUp();
    e.frame();
  }
  state.counters["objects"] = static_cast<double>(e.scene().liveObjectCount());
  const auto bp = e.physics().world().broadPhaseStats();
  // The camera's area is tested by hand; its overlaps count as the pairs they stand for.
  state.counters["pairs"] = bp.pairs;
  state.counters["touching"] = bp.touching;
  state.counters["areaOverlaps"] = bp.wideOverlaps;
  state.counters["bodies"] = e.physics().bodyCount();
  state.counters["treeQuality"] = bp.treeQuality;
  state.counters["treeHeight"] = bp.treeHeight;
}
BENCHMARK(BM_PlayFrame)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Box2DSensors(benchmark::State& state) {
  baseline::Box2DField field(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(field.step());
  state.counters["bodies"] = field.bodies();
  state.counters["pairs"] = field.pairs();
  state.counters["touching"] = field.touching();
  state.counters["treeQuality"] = field.treeQuality();
  state.counters["treeHeight"] = field.treeHeight();
}
BENCHMARK(BM_Box2DSensors)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same world on Debian's own build of the library.
void BM_Box2DSensorsPlain(benchmark::State& state) {
  baseline::PlainBox2DField field(static_cast<int>(state.range(0)));
  if (!field.ok()) {
    state.SkipWithError("Debian's libbox2d could not be loaded");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(field.step());
  state.counters["bodies"] = field.bodies();
  state.counters["pairs"] = field.pairs();
  state.counters["touching"] = field.touching();
  state.counters["treeHeight"] = field.treeHeight();
}
BENCHMARK(BM_Box2DSensorsPlain)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A full 1280x720 frame on the software surface: background, n sprites, nothing else.
void BM_RenderFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::EngineConfig cfg;
  cfg.audio = false;
  eng::Engine e(cfg);
  art::registerSprites(e.rendering());
  e.registerScene("sprites", [n](eng::Scene& s) {
    auto* cam = s.create("Main Camera");
    cam->tag = "MainCamera";
    cam->localPosition = {0, 0, -10};
    cam->addComponent<eng::Camera>();
    for (int i = 0; i < n; ++i) {
      auto* o = s.create("sprite");
      o->localPosition = {-6.4f + 12.8f * ((i * 97) % 128) / 128.0f,
                          -3.6f + 7.2f * ((i * 61) % 72) / 72.0f, 0};
      o->addComponent<eng::SpriteRenderer>("enemy1", eng::Vec2{0.96f, 0.96f}, "Enemy", i);
    }
  });
  e.loadSceneNow("sprites");
  e.rendering().requestFrame();
  e.frame();
  for (auto _ : state) {
    e.rendering().requestFrame();
    e.frame();
  }
}
BENCHMARK(BM_RenderFrame)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_SdlQuads(benchmark::State& state) {
  baseline::SdlQuads quads(static_cast<int>(state.range(0)));
  for (auto _ : state) quads.frame();
}
BENCHMARK(BM_SdlQuads)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return baseline::runWithRatios(argc, argv,
                                 {{"BM_PlayFrame/50", "BM_Box2DSensors/50", 2.0, ""},
                                  {"BM_PlayFrame/200", "BM_Box2DSensors/200", 1.0, ""},
                                  {"BM_PlayFrame/200", "BM_Box2DSensorsPlain/200", 1.1, ""},
                                  {"BM_PlayFrame/1000", "BM_Box2DSensors/1000", 2.0, ""},
                                  {"BM_RenderFrame/300", "BM_SdlQuads/300", 1.5, ""}});
}
