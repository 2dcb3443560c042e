#pragma once
// Engines for tests of single behaviours: headless, nothing drawn or heard.
#include <gtest/gtest.h>

#include <memory>

#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/ui/ui.h"
#include "scenes/parts.h"

namespace testing_engines {

inline std::unique_ptr<eng::Engine> quietEngine() {
  eng::EngineConfig cfg;
  cfg.render = false;
  cfg.audio = false;
  return std::make_unique<eng::Engine>(cfg);
}

// A fixture with an empty scene loaded, stepped at 60 frames a second.
class EmptySceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = quietEngine();
    engine->registerScene("empty", [](eng::Scene&) {});
    engine->loadSceneNow("empty");
  }
  void TearDown() override { engine.reset(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame(1.0f / 60);
  }
  eng::Scene& sc() { return engine->scene(); }
  std::unique_ptr<eng::Engine> engine;
};

// The opponents' half of the play scene on its own: the camera, a canvas, the spawners.
inline void opponentField(eng::Scene& s) {
  auto* cam = s.create("Main Camera");
  cam->tag = "MainCamera";
  cam->localPosition = {0, 0, -10};
  cam->addComponent<eng::Camera>();
  s.create("Canvas")->addComponent<eng::UICanvas>();
  game::buildPlayOpponents(s);
  game::linkPlayOpponents(s);
}

}  // namespace testing_engines
