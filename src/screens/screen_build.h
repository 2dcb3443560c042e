#pragma once
// Small builders the screen scenes are put together with: sprites, labels and buttons placed in
// reference pixels of their canvas (1280x720; on a world canvas 100 of them make one unit).
#include <functional>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/objects/math.h"
#include "engine/objects/scene.h"
#include "engine/render/renderer.h"

namespace game::screens {

inline constexpr eng::Color kWhite{1, 1, 1, 1};
inline constexpr eng::Color kGold{1, 0.84f, 0.25f, 1};
inline constexpr eng::Color kOrange{1, 0.6f, 0.15f, 1};
inline constexpr eng::Color kPale{0.85f, 0.9f, 1, 1};

eng::GameObject* place(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                       eng::Vec2 pos);
// A sprite; only `hit` sprites catch taps.
// Every button clicks when pressed (under the sound switch, as every sound).
inline constexpr const char* kClickSound = "button";

eng::GameObject* sprite(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 pos, const std::string& art, eng::Vec2 size,
                        eng::Color tint = kWhite, bool hit = false);
// Left-aligned text starts at pos, right-aligned text ends there, centred text is centred on it.
eng::GameObject* label(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                       eng::Vec2 pos, const std::string& text, float fontSize,
                       eng::Color c = kWhite, eng::Align align = eng::Align::Center,
                       eng::Vec2 box = {400, 60}, bool bold = true);
// A tappable sprite whose click sends `operation` to `target` (or runs `fn`).
eng::GameObject* button(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 pos, const std::string& art, eng::Vec2 size,
                        eng::GameObject* target, const std::string& operation);
eng::GameObject* button(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 pos, const std::string& art, eng::Vec2 size,
                        std::function<void()> fn);
// Keeps o by the screen's edges on a screen of another shape (see eng::ScreenAnchor): side -1
// left (bottom), 1 right (top), 0 centred; `cover`: it grows to cover the screen. Returns o.
eng::GameObject* anchored(eng::GameObject* o, eng::Vec2 side, bool cover = false);
inline constexpr eng::Vec2 kTopLeft{-1, 1}, kTop{0, 1}, kTopRight{1, 1}, kMiddle{0, 0};
inline constexpr eng::Vec2 kBottomLeft{-1, -1}, kBottom{0, -1}, kBottomRight{1, -1};
// The menu's column of big buttons (PLAY, SHOP, DAILY, 260x90 as laid out): the distance from
// one to the next, 104 as laid out, more on a touch screen (game::Thumbs).
inline constexpr eng::Vec2 kBigButton{260, 90};
float bigButtonStep(const eng::Engine& e);

// Anchors what is on `canvas` and not anchored yet to `side`.
void anchorRest(eng::GameObject* canvas, eng::Vec2 side);

// A bar that fills from its left end. The engine fills upwards, so an upright fill sprite is
// laid on its side; without the upright art the lying one is turned instead.
eng::GameObject* sideFill(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                          eng::Vec2 pos, const std::string& uprightArt, const std::string& lyingArt,
                          eng::Vec2 lyingSize);

}  // namespace game::screens
