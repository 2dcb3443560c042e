#pragma once
// Registers the game's scenes and templates with the engine.
namespace eng {
class Engine;
}

namespace game {
// The sound switch of the menu, kept in the settings store: 1 = muted.
inline constexpr const char* kMuteKey = "mute";

void registerGame(eng::Engine& engine);
}  // namespace game
