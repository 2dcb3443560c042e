#pragma once
// Screen-space UI: canvases, labels, sprites, fill sprites, buttons, and the event system that
// calls pointer-down, pointer-up, click, drag and end-of-drag handlers on the control under a
// finger, topmost first.
//
// A canvas root scales reference pixels (a 1280x720 layout) to its space: a Pixels canvas to
// screen pixels (origin bottom-left), a World canvas to the camera's world units (1 reference
// pixel = 0.01 unit), so panels there move in world units.
//
// Module ui: may use objects, input (the fingers the loop hands the event system) and audio (a
// button's click); the renderer draws the canvases, so nothing here draws. tools/check_layers.sh
// holds every module to its line.
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"

namespace eng {

class Input;

enum class CanvasSpace { Pixels, World };

class UICanvas final : public Component {
 public:
  CanvasSpace space = CanvasSpace::Pixels;
  int sortingOrder = 0;
  explicit UICanvas(CanvasSpace s = CanvasSpace::Pixels, int order = 0)
      : space(s), sortingOrder(order) {}
  void awake() override;
  void screenChanged() override;
  bool wantsUpdate() const override { return false; }
  // Screen-space scale of one reference pixel.
  float referenceScale() const;
};

// Keeps an object of a Pixels canvas where it was laid out relative to an edge of the screen,
// inside the safe area, when the screen is not 1280x720 (see EngineConfig): `side` -1 keeps its
// distance to the left (bottom) edge, 1 to the right (top) edge, 0 keeps it centred. `cover`: its
// element grows with the screen, for shades over the whole of it. Nothing above it is scaled
// apart from the canvas itself; an anchored object above it carries it along.
class ScreenAnchor : public Component {
 public:
  Vec2 side{0, 0};
  bool cover = false;
  ScreenAnchor() = default;
  explicit ScreenAnchor(Vec2 s, bool c = false) : side(s), cover(c) {}
  void awake() override;
  void onEnable() override;
  void screenChanged() override { place(); }
  bool wantsUpdate() const override { return false; }
  Vec2 shift() const { return shifted_; }  // how far it stands from where it was laid out

 private:
  void place();
  Vec2 wanted() const;  // its shift from where it was laid out, relative to the canvas
  Vec2 laidOutSize_, shifted_;
  long placedFor_ = -1;
};

using TextAlign = Align;

// Anything drawn on a canvas, with a size in reference pixels.
class UIElement : public Component {
 public:
  Vec2 size{100, 100};
  bool raycastTarget = true;
  UICanvas* canvas() const;
  // Where it is on screen, in pixels, from the current transforms.
  Vec2 screenCenter() const;
  Vec2 screenSize() const;
  Rect screenRect() const;
  // screenRect() for an element whose root canvas (canvas()) the caller already knows, as a
  // walk down a tree of elements does: it spares the walk up to the root.
  Rect screenRectOn(const UICanvas* rootCanvas) const;
  // The same with its object's world pose known too (GameObject::childPose down the walk).
  Rect screenRectOn(const UICanvas* rootCanvas, const GameObject::WorldPose& pose) const;
  float screenRotation() const;
  // The alphas of every CanvasGroup on its object and above it, multiplied (1 with none).
  float groupAlpha() const;
  bool wantsUpdate() const override { return false; }
};

// Fades a whole group of UI elements (its object and everything under it) together, whatever
// colours the elements set themselves.
class CanvasGroup final : public Component {
 public:
  float alpha = 1;
  CanvasGroup() = default;
  explicit CanvasGroup(float a) : alpha(a) {}
  bool wantsUpdate() const override { return false; }
};

class Image final : public UIElement {
 public:
  std::string sprite;
  Color color{1, 1, 1, 1};
  FillMethod fillMethod = FillMethod::None;
  float fillAmount() const { return fill_; }
  void setFillAmount(float v);                           // kept within 0..1
  void reportState(nlohmann::json& out) const override;  // "fill", for fill sprites
  Image() = default;
  Image(std::string s, Vec2 sz, Color c = {1, 1, 1, 1}) : sprite(std::move(s)), color(c) {
    size = sz;
  }

 private:
  float fill_ = 1;
};

class Label final : public UIElement {
 public:
  std::string text;
  float fontSize = 32;  // reference pixels
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
  bool bold = false;
  Color outline{0, 0, 0, 0.85f};                         // alpha 0 = none
  void reportState(nlohmann::json& out) const override;  // "text"
  Label() { raycastTarget = false; }
  Label(std::string t, float fs, Color c = {1, 1, 1, 1}, TextAlign a = TextAlign::Center)
      : text(std::move(t)), fontSize(fs), color(c), align(a) {
    raycastTarget = false;
  }
};

class Button final : public Component {
 public:
  bool interactable = true;
  std::string clickSound;  // played on each click, when set
  // Acts when the finger lands rather than when it lifts over the button: an action game's
  // controls, where the lift comes a tenth of a second or more after the player meant it.
  bool actOnPress = false;
  std::vector<std::function<void()>> onClick;
  // Binds a press to a named operation of another object's behaviours (sent as a message).
  void bind(GameObject* target, const std::string& operation);
  void bind(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  bool pressed() const { return pressed_; }
  long clicks() const { return clicks_; }
  void click();  // what a click does

  bool onPointerDown(const PointerEvent&) override;
  bool onPointerUp(const PointerEvent&) override;
  bool onPointerClick(const PointerEvent&) override;
  bool wantsUpdate() const override { return false; }

 private:
  bool pressed_ = false;
  long clicks_ = 0;
};

class EventSystem {
 public:
  explicit EventSystem(Host& host) : host_(host) {}
  float dragThreshold = 10;       // screen pixels a finger travels before a press becomes a drag
  void process(const Input& in);  // once per frame, after the physics step
  void reset();                   // scene change
  // Elements in drawing order (bottom first), only the active ones.
  std::vector<UIElement*> drawList() const;
  // The topmost raycast target under a screen point.
  UIElement* raycast(Vec2 screen) const;
  // Whether some finger pressed a control this frame or holds it now.
  bool pointerOverUI(int fingerId) const;

 private:
  struct PointerState {
    int finger;
    Ref<GameObject>
        pressTarget;  // object whose handler took pointer-down (or holds a click handler)
    Ref<GameObject> hitObject;
    Ref<GameObject> dragTarget;
    Vec2 pressPos;
    Vec2 lastPos;
    bool dragging = false;
    bool eligibleForClick = true;
  };
  Host& host() const { return host_; }
  Host& host_;  // the engine whose scene this reads
  std::vector<PointerState> pointers_;
};

}  // namespace eng
