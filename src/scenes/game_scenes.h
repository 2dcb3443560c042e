#pragma once
// Registers the game's scenes and templates with the engine.
namespace eng {
class Engine;
}

namespace game {
void registerGame(eng::Engine& engine);
}  // namespace game
