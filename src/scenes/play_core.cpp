#include "scenes/parts.h"

#include "platform/engine.h"

namespace game {
void registerCoreTemplates(eng::Engine&) {}
void buildPlayCore(eng::Scene&) {}
void linkPlayCore(eng::Scene&) {}
}  // namespace game
