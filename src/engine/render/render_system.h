#pragma once
// What gets drawn: sprite renderers, particle systems and skeletons in the world (through the
// main camera, sorted by layer and order), then the canvases, then overlays (ads). Headless,
// frames are drawn only when something asks for pixels (a screenshot, a capture); in a window
// every frame is drawn and shown, but for the window loop's catch-up steps after a stall.
//
// In a window the drawn frame is handed to the back-end's display (plat::Display, opened here
// from EngineConfig::platform), which shows it; the renderer only draws.
//
// Module render: may use objects, animation (skeletons to draw), ui (canvases to draw), audio and
// services (what a drawn frame hands them); the platform seam for the display. Of all the engine
// only the drawing files here (the renderer's sources, renderer_internal.h and the caches it
// includes; not this header, nor renderer.h) include SDL or name its types.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/animation/skeleton.h"
#include "engine/objects/game_object.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"

namespace plat {
class Display;
}

namespace eng {

struct EngineConfig;
struct Overlay;
class UIElement;

// Draws the ad layer's overlays (reference pixels, 720 high, origin bottom-left) on top of
// whatever is in the frame: banners as bars, full screen ads as a cover with a close button.
void drawAdOverlays(Renderer& r, const std::vector<Overlay>& overlays, float referenceScale);

// Sorting layers, back to front.
int sortingLayerIndex(const std::string& name);

class SpriteRenderer final : public Component {
 public:
  std::string sprite;
  Color color{1, 1, 1, 1};
  Vec2 size{0, 0};  // world units; {0,0}: the sprite's pixel size / 100
  bool flipX = false;
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  SpriteRenderer() = default;
  SpriteRenderer(std::string s, Vec2 sz, std::string layer = "Default", int order = 0)
      : sprite(std::move(s)), size(sz), sortingLayer(std::move(layer)), sortingOrder(order) {}
  void onEnable() override;
  void onDisable() override;
  bool wantsUpdate() const override { return false; }
};

class ParticleSystem final : public Component {
 public:
  explicit ParticleSystem(ParticleSettings s = {}, uint64_t seed = 0);
  ParticleEmitter emitter;
  std::string sortingLayer = "Effect";
  int sortingOrder = 0;
  Color startColor() const { return emitter.settings().startColor; }
  void setStartColor(Color c) { emitter.settings().startColor = c; }
  float emissionRate() const { return emitter.settings().emissionRate; }
  void setEmissionRate(float r) { emitter.settings().emissionRate = r; }
  void onEnable() override;
  void onDisable() override;
  bool wantsUpdate() const override { return false; }
};

// A skeleton of bones drawn as shapes, with its animation state.
class SkeletonAnimation final : public Component {
 public:
  explicit SkeletonAnimation(std::shared_ptr<const SkeletonData> data, float unitScale = 1.0f);
  std::shared_ptr<const SkeletonData> data;
  AnimationState state;
  Pose pose;
  float unitScale;  // world units per skeleton unit
  float timeScale() const { return state.timeScale; }
  void setTimeScale(float s) { state.timeScale = s; }
  std::string sortingLayer = "Player";
  int sortingOrder = 0;
  Color tint{1, 1, 1, 1};
  void onEnable() override;
  void onDisable() override;
  bool wantsUpdate() const override { return false; }
};

// A simple player of named states; art may hook `animate` to shape its object over time.
class AnimatorPlayer : public Component {
 public:
  AnimationStatePlayer player;
  std::function<void(GameObject&, const std::string& state, float normalized, bool playing)>
      animate;
  void play(const std::string& state);
  void onEnable() override;
  void onDisable() override;
  bool wantsUpdate() const override { return false; }
};

class AudioSource : public Component {
 public:
  std::string clip;
  float volume = 1;
  explicit AudioSource(std::string c = "", float v = 1) : clip(std::move(c)), volume(v) {}
  void play();
  int plays() const { return plays_; }
  bool wantsUpdate() const override { return false; }

 private:
  int plays_ = 0;
};

class RenderSystem {
 public:
  RenderSystem();  // drawing on its own (pictures made outside a game), with no engine
  explicit RenderSystem(Host& host);
  ~RenderSystem();
  // The offscreen surface, and with a back-end that is not headless a window showing it; a
  // window that cannot open is said in one problem line and the game runs without it.
  bool init(const EngineConfig& cfg);
  Renderer* renderer() { return renderer_.get(); }
  // The window the frames are shown in; nullptr headless, or when none could open.
  plat::Display* display() { return display_.get(); }
  // The frame takes another size, and the window shows frames of it. False, the old size
  // kept, on a size either cannot take.
  bool resizeFrame(int width, int height);
  bool ready() const { return renderer_ && renderer_->ready(); }

  // Sprites are drawn in code once, by name; the size is known even when nothing is drawn.
  void registerSprite(const std::string& name, int w, int h, std::function<void(Canvas&)> draw);
  bool hasSprite(const std::string& name) const { return sizes_.count(name) > 0; }
  Vec2 spriteSize(const std::string& name) const;
  // A registered sprite painted into a canvas of its size, for tools that export the game's art
  // (the desktop icon). Only before init(): after it the drawing belongs to the renderer.
  Canvas paintSprite(const std::string& name) const;

  void animate();  // skeletons, particles and state players advance
  void render();   // draws the frame when it is wanted
  void present();  // shows a frame drawn this frame in the window, if there is one
  void requestFrame() { wanted_ = true; }
  // While held, a window's frames are not drawn unless asked for (catch-up steps nobody sees).
  void holdDrawing(bool hold) { held_ = hold; }
  // While paused no frame is drawn at all, asked for or not; one asked for is drawn after.
  void pauseDrawing(bool paused) { paused_ = paused; }
  bool drawnThisFrame() const { return drawnFrame_ == currentFrame(); }
  // Pixels of the current frame (drawing it first if needed), 8-bit RGB, top row first.
  std::vector<uint8_t> capture();
  bool screenshot(const std::string& path, std::string* problem);
  long framesDrawn() const { return framesDrawn_; }
  // Seconds the last render() took to draw the frame (world, UI, overlays), for frame logs.
  double lastDrawSeconds() const { return lastDraw_; }
  // Makes the art of the UI the scene holds hidden (a panel that drops in when a run ends, the
  // hurt vignette) for a quiet moment: about `seconds` of it, one element at least, so its first
  // showing only draws. Nothing is drawn. True once every hidden element is ready.
  bool prepareHidden(double seconds);

  // Makes the art the next frame will draw (the world, the UI, the overlays) without drawing
  // anything, for about `seconds`: what is left waits for the next call. True once a call found
  // nothing left to make, so the frame only draws. For the first picture of a scene just
  // loaded, made over a few quiet passes instead of in one long frame.
  bool prepareFrame(double seconds);

  // World units the world is drawn shifted by in this frame (a shake of the view alone: the
  // camera object, and so everything the game computes from it, stays where it is).
  Vec2 viewShake;

  // Extra drawing on top of the game and UI (fades); the ad overlays go over these.
  std::vector<std::function<void(Renderer&)>> overlays;

  void add(SpriteRenderer* s) { sprites_.push_back(s); }
  void add(ParticleSystem* p) { particles_.push_back(p); }
  void add(SkeletonAnimation* s) { skeletons_.push_back(s); }
  void add(AnimatorPlayer* a) { players_.push_back(a); }
  void remove(SpriteRenderer* s) { std::erase(sprites_, s); }
  void remove(ParticleSystem* p) { std::erase(particles_, p); }
  void remove(SkeletonAnimation* s) { std::erase(skeletons_, s); }
  void remove(AnimatorPlayer* a) { std::erase(players_, a); }
  size_t liveDrawables() const { return sprites_.size() + particles_.size() + skeletons_.size(); }

 private:
  // The engine whose scene and frames this draws; without one, that of this thread.
  Host& host() const;
  Host* host_ = nullptr;
  long currentFrame() const;
  void drawWorld();
  void drawUI();
  // One UI element as drawUI() draws it; `ahead`: for prepareHidden(), in the middle of the
  // screen and untinted, whatever its place and alpha now.
  void drawElement(UIElement* e, bool ahead);
  bool always_ = false;
  bool held_ = false;
  bool paused_ = false;
  bool wanted_ = false;
  long drawnFrame_ = -2;
  long framesDrawn_ = 0;
  double lastDraw_ = 0;
  bool initTried_ = false;
  const EngineConfig* cfg_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<plat::Display> display_;
  std::unordered_map<std::string, Vec2> sizes_;
  std::map<std::string, std::pair<Vec2, std::function<void(Canvas&)>>> pendingSprites_;
  std::vector<SpriteRenderer*> sprites_;
  std::vector<ParticleSystem*> particles_;
  std::vector<SkeletonAnimation*> skeletons_;
  std::vector<AnimatorPlayer*> players_;
  // Hidden elements already prepared, with the object each was on (an element on an object
  // since removed is no longer the same element).
  std::unordered_map<const UIElement*, Ref<GameObject>> prepared_;
  bool hiddenReady_ = false;
  long hiddenLook_ = 0;  // frame of the last full look
};

}  // namespace eng
