#include "scenes/parts.h"

#include "platform/engine.h"

namespace game {
void registerScreenTemplates(eng::Engine&) {}
void buildPlayHud(eng::Scene&) {}
void linkPlayHud(eng::Scene&) {}
void buildMenu(eng::Scene&) {}
void linkMenu(eng::Scene&) {}
void buildShop(eng::Scene&) {}
void linkShop(eng::Scene&) {}
}  // namespace game
