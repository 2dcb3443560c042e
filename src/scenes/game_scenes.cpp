/*
 * Registers the game's world, assets, templates and three scenes with the engine. Each scene
 * function builds on baseScene, which supplies the camera, canvas and ads manager, then runs its
 * build steps and links the parts.
 */
#include "scenes/game_scenes.h"

#include <memory>

#include "art/art.h"
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "scenes/parts.h"
#include "screens/daily_control.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

namespace {
void baseScene(eng::Scene& s) {
  auto* cam = s.create("Main Camera");
  cam->tag = "MainCamera";
  cam->localPosition = {0, 0, -10};
  cam->addComponent<eng::Camera>();
  s.create("Canvas")->addComponent<eng::UICanvas>(eng::CanvasSpace::Pixels, 0);
  buildAdsManager(s);
}

void menuScene(eng::Scene& s) {
  leaveDaily(s.engine());
  baseScene(s);
  buildMenu(s);
  buildMenuToys(s);
  linkMenu(s);
  buildGhostSwitch(s);
  buildDailyButton(s);
  buildBoardsPanel(s);
}

void playScene(eng::Scene& s) {
  // First, before anything of the scene draws from the generator.
  beginRunOfTheDay(s.engine());
  baseScene(s);
  buildPlayCore(s);
  buildPlayOpponents(s);
  buildPlayHud(s);
  // Looks up PanelOver by name and skips the button when it is absent, so the panel must already
  // be built.
  buildPlayAds(s);
  buildPlayDragging(s);
  linkPlayCore(s);
  linkPlayOpponents(s);
  linkPlayHud(s);
  buildGhostMarker(s);
}

void shopScene(eng::Scene& s) {
  // Must come first: buildShopAds looks up the Canvas by name to parent its button.
  baseScene(s);
  buildShop(s);
  buildShopAds(s);
  linkShop(s);
}
}  // namespace

void registerGame(eng::Engine& engine) {
  // Set before any scene is registered, since scene objects reach their shared state through it.
  engine.setGame(std::make_unique<World>());
  art::registerSprites(engine.rendering());
  art::registerSounds(engine.audio());
  // Only a stored value of exactly 1 mutes the sound.
  engine.audio().setMuted(engine.settings().getInt(saved::mute) == 1);
  registerCoreTemplates(engine);
  registerOpponentTemplates(engine);
  registerScreenTemplates(engine);
  registerAdsTemplates(engine);
  registerToyTemplates(engine);
  engine.registerScene("Menu", menuScene);
  engine.registerScene("play", playScene);
  engine.registerScene("shop", shopScene);
}

}  // namespace game
