#pragma once
// The pieces the three scenes are assembled from. Each owner file adds its objects to a scene
// that already holds "Main Camera" (tag "MainCamera") and "Canvas" (a pixel UI canvas).
// Builders run first, in the order below; then every link step runs, so a link step can find
// any object by name whoever built it.
namespace eng {
class Engine;
class Scene;
}  // namespace eng

namespace game {

// play_core.cpp: hero, joystick, skill/transformation/shield buttons, attack templates.
void registerCoreTemplates(eng::Engine& e);
void buildPlayCore(eng::Scene& s);
void linkPlayCore(eng::Scene& s);

// play_opponents.cpp: wave spawners, enemies, boss, UFO, pickups, camera effects, background.
void registerOpponentTemplates(eng::Engine& e);
void buildPlayOpponents(eng::Scene& s);
void linkPlayOpponents(eng::Scene& s);

// screens_scenes.cpp: the screens' templates (the burst a purchase leaves).
void registerScreenTemplates(eng::Engine& e);
// play_hud.cpp: gauges, counters and the game-over panel of "play".
void buildPlayHud(eng::Scene& s);
void linkPlayHud(eng::Scene& s);
// menu_scene.cpp: the "Menu" screen, its consent dialog, button group and how-to-play panel.
void buildMenu(eng::Scene& s);
void linkMenu(eng::Scene& s);
// shop_scene.cpp: the "shop" screen, one row per upgrade.
void buildShop(eng::Scene& s);
void linkShop(eng::Scene& s);

// ads_scenes.cpp: the ad manager (in every scene) and the rewarded-video buttons.
void registerAdsTemplates(eng::Engine& e);
void buildAdsManager(eng::Scene& s);
void buildShopAds(eng::Scene& s);
void buildPlayAds(eng::Scene& s);

// ghost_scenes.cpp: the best run's ghost marker in "play" and its switch on the menu's records.
void buildGhostMarker(eng::Scene& s);
void buildGhostSwitch(eng::Scene& s);

// online_scenes.cpp: the daily challenge's button and the boards' panel in the menu.
void buildDailyButton(eng::Scene& s);
void buildBoardsPanel(eng::Scene& s);

// toys_scenes.cpp: drag and touch helpers placed where a player meets them.
void registerToyTemplates(eng::Engine& e);
void buildMenuToys(eng::Scene& s);
void buildPlayDragging(eng::Scene& s);

}  // namespace game
