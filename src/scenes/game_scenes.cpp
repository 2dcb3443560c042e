#include "scenes/game_scenes.h"

#include "platform/camera.h"
#include "platform/engine.h"

namespace game {

namespace {
void baseScene(eng::Scene& s) {
  auto* cam = s.create("Main Camera");
  cam->tag = "MainCamera";
  cam->localPosition = {0, 0, -10};
  cam->addComponent<eng::Camera>();
  s.create("AdsManager");
}
}  // namespace

void registerGame(eng::Engine& engine) {
  engine.registerScene("Menu", baseScene);
  engine.registerScene("play", baseScene);
  engine.registerScene("shop", baseScene);
}

}  // namespace game
