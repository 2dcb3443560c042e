#include "scenes/parts.h"

#include "platform/engine.h"

namespace game {
void registerToyTemplates(eng::Engine&) {}
void buildMenuToys(eng::Scene&) {}
void buildPlayDragging(eng::Scene&) {}
}  // namespace game
