#include "scenes/parts.h"

#include "platform/engine.h"

namespace game {
void registerOpponentTemplates(eng::Engine&) {}
void buildPlayOpponents(eng::Scene&) {}
void linkPlayOpponents(eng::Scene&) {}
}  // namespace game
