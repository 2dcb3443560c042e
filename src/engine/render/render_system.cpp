/*
 * Turns the scene into frames: components enter themselves in the system's lists when enabled and
 * leave them when disabled, and those lists are what gets animated and drawn. A frame runs
 * animate() to advance skeletons, particles and state players, then render() to draw world, UI,
 * overlays and ads in that order, then present() to hand the pixels to the window. The frame
 * counter ties the steps together: render() stamps the frame it drew, and present(), capture() and
 * screenshot() check that stamp. Sprites registered before the renderer exists wait in a pending
 * map until init() passes them on. The two prepare methods send the same drawing code through the
 * renderer's dry run, ahead of the frames that need it.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/objects/camera.h"
#include "engine/objects/host.h"
#include "engine/services/ad_sdk.h"
#include "engine/ui/ui.h"
#include "platform/platform.h"

namespace eng {

// The position in the table is the depth, so "Player" gives 5 and draws over "Enemy" at 4. The
// match is exact, case included.
int sortingLayerIndex(const std::string& name) {
  static const char* kLayers[] = {"Background", "Far",    "Default", "Pickup",
                                  "Enemy",      "Player", "Effect",  "Foreground"};
  for (int i = 0; i < static_cast<int>(std::size(kLayers)); ++i)
    if (name == kLayers[i]) return i;
  // An unknown layer name falls in with "Default", whose index this is; it must change if the
  // table gets an entry before that one.
  return 2;
}

// ---- components --------------------------------------------------------------------------

void SpriteRenderer::onEnable() {
  host().rendering().add(this);
}
void SpriteRenderer::onDisable() {
  host().rendering().remove(this);
}

// A seed of 0 means none was given: the emitter then gets one from the host's random source, drawn
// from 1 upwards. Passing a fixed seed leaves that source untouched.
ParticleSystem::ParticleSystem(ParticleSettings s, uint64_t seed)
    : emitter(std::move(s), seed ? seed : static_cast<uint64_t>(host().random.range(1, 1 << 30))) {}
// Switching the object on starts the effect afresh: particles left from before are dropped, and
// the emitter is moved to where the object stands now, before the first update.
void ParticleSystem::onEnable() {
  emitter.clear();
  emitter.setPosition(gameObject()->position().xy());
  host().rendering().add(this);
}
void ParticleSystem::onDisable() {
  host().rendering().remove(this);
}

// The state is built from the member, not from the moved-from parameter, which works because data
// is declared before state in the class. The pointer is dereferenced here, so it must not be null.
SkeletonAnimation::SkeletonAnimation(std::shared_ptr<const SkeletonData> d, float scale)
    : data(std::move(d)), state(*data), unitScale(scale) {
  // Puts the skeleton in its rest pose with world transforms worked out, so it can be drawn even
  // before the first animate().
  pose.setToRest(*data);
  pose.updateWorld(*data);
}
void SkeletonAnimation::onEnable() {
  host().rendering().add(this);
}
void SkeletonAnimation::onDisable() {
  host().rendering().remove(this);
}

// An unknown state is logged with the object's name and does not stop the caller.
void AnimatorPlayer::play(const std::string& state) {
  if (!player.play(state))
    host().log("animation: no state \"" + state + "\" on " + gameObject()->name);
}
void AnimatorPlayer::onEnable() {
  host().rendering().add(this);
}
void AnimatorPlayer::onDisable() {
  host().rendering().remove(this);
}

void AudioSource::play() {
  // Counts the request itself, so plays() also goes up for an empty clip, which makes no sound.
  ++plays_;
  if (!clip.empty()) host().audio().play(clip, volume);
}

// ---- system ------------------------------------------------------------------------------

RenderSystem::RenderSystem() = default;
RenderSystem::RenderSystem(Host& host) : host_(&host) {}

// A system built without a host looks up the current one on each call, so it must not be asked for
// frames, config or logging where there is none.
Host& RenderSystem::host() const {
  return host_ ? *host_ : Host::current();
}
RenderSystem::~RenderSystem() = default;

long RenderSystem::currentFrame() const {
  return host().time.frameCount;
}

// The set-up is tried once: later calls take the new config pointer and report ready() without
// building anything again. The config is kept by address, so it must outlive its use here.
bool RenderSystem::init(const EngineConfig& cfg) {
  cfg_ = &cfg;
  if (initTried_) return ready();
  initTried_ = true;
  if (!cfg.render) return false;
  renderer_ = std::make_unique<Renderer>();
  std::string why;
  if (!renderer_->init(cfg.width, cfg.height, &why)) {
    host().problem(why.empty() ? "video: drawing is not available" : why);
    // Dropping the failed renderer leaves a null pointer, which the drawing methods test before
    // they draw.
    renderer_.reset();
    return false;
  }
  if (!cfg.headless()) {
    display_ = cfg.platform->openDisplay(cfg.width, cfg.height, cfg.windowTitle, &why);
    if (!display_)
      host().problem(why.empty() ? "video: no window could be opened; running without one"
                                 : why + "; running without a window");
  }
  // With a window each frame is drawn unasked; without one, render() waits for requestFrame() or a
  // capture.
  always_ = display_ != nullptr;
  // Hands over the sprites registered before there was a renderer. The size was kept as floats and
  // goes back to whole pixels.
  for (auto& [name, v] : pendingSprites_)
    renderer_->registerSprite(name, static_cast<int>(v.first.x), static_cast<int>(v.first.y),
                              v.second);
  pendingSprites_.clear();
  return true;
}

bool RenderSystem::resizeFrame(int width, int height) {
  if (!renderer_) return false;
  const int oldW = renderer_->width(), oldH = renderer_->height();
  if (!renderer_->resizeFrame(width, height)) return false;
  if (display_ && !display_->resizeFrame(width, height)) {
    // The renderer has already changed by the time the display refuses, so it is put back to the
    // old size; otherwise the two would disagree about the frame.
    renderer_->resizeFrame(oldW, oldH);
    return false;
  }
  return true;
}

void RenderSystem::registerSprite(const std::string& name, int w, int h,
                                  std::function<void(Canvas&)> draw) {
  // The size is recorded whether or not a renderer exists, so spriteSize() gives the same answer
  // in a run that draws nothing. Registering a name again replaces its size.
  sizes_[name] = {static_cast<float>(w), static_cast<float>(h)};
  if (renderer_)
    renderer_->registerSprite(name, w, h, std::move(draw));
  else
    pendingSprites_[name] = {sizes_[name], std::move(draw)};
}

Canvas RenderSystem::paintSprite(const std::string& name) const {
  auto it = pendingSprites_.find(name);
  // A name that is not pending, because it is unknown or has already gone to the renderer, gives a
  // default-made canvas.
  if (it == pendingSprites_.end()) return {};
  Canvas c(static_cast<int>(it->second.first.x), static_cast<int>(it->second.first.y));
  it->second.second(c);
  return c;
}

Vec2 RenderSystem::spriteSize(const std::string& name) const {
  auto it = sizes_.find(name);
  // An unregistered sprite counts as 100 by 100 pixels, which drawWorld() turns into one world
  // unit each way.
  return it == sizes_.end() ? Vec2{100, 100} : it->second;
}

void RenderSystem::animate() {
  const float dt = host().time.deltaTime;
  // Works on a copy of the list, since code run from here may enable or disable components, and
  // add() or remove() would then change the vector under the loop.
  auto skels = skeletons_;
  for (auto* s : skels) {
    if (s->isDestroyed()) continue;
    host().guarded("animation", s->gameObject(), [&] { s->state.update(dt); });
    // Asked a second time because the component may have been destroyed during the update just
    // above; its pose is then left alone.
    if (s->isDestroyed()) continue;
    // apply() starts from the rest pose and ends with the world transforms itself.
    s->state.apply(s->pose);
  }
  auto parts = particles_;
  // The emitter takes the object's position on each step, so emission follows a moving object.
  for (auto* p : parts)
    if (!p->isDestroyed()) p->emitter.update(dt, p->gameObject()->position().xy());
  auto players = players_;
  for (auto* a : players) {
    if (a->isDestroyed()) continue;
    a->player.update(dt);
    // The hook runs after the player has advanced, so it sees this frame's state and normalized
    // time. It goes through guarded() with its object named, as art code is supplied from outside.
    if (a->animate)
      host().guarded("animate", a->gameObject(), [&] {
        a->animate(*a->gameObject(), a->player.currentState(), a->player.normalizedTime(),
                   a->player.isPlaying());
      });
  }
}

// Gathers the three kinds of drawables into one list, sorts it back to front and draws each
// through the main camera. Without a main camera the world is left out, while render() still goes
// on to the UI and overlays.
void RenderSystem::drawWorld() {
  Camera* cam = Camera::main(host());
  if (!cam) return;
  const float ppu = cam->pixelsPerUnit();
  struct Item {
    int layer, order;
    size_t seq;
    // Tells which class the component pointer is cast back to: 0 for a sprite, 1 for particles, 2
    // for a skeleton. The cast is unchecked, so the number pushed and the branch below must agree.
    int kind;
    Component* c;
  };
  std::vector<Item> items;
  items.reserve(sprites_.size() + particles_.size() + skeletons_.size());
  size_t seq = 0;
  for (auto* s : sprites_)
    if (s->enabled())
      items.push_back({sortingLayerIndex(s->sortingLayer), s->sortingOrder, seq++, 0, s});
  for (auto* p : particles_)
    if (p->enabled())
      items.push_back({sortingLayerIndex(p->sortingLayer), p->sortingOrder, seq++, 1, p});
  for (auto* k : skeletons_)
    if (k->enabled())
      items.push_back({sortingLayerIndex(k->sortingLayer), k->sortingOrder, seq++, 2, k});
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    // std::sort does not keep equal items in order, so the running number settles ties; without
    // it, overlapping items of equal layer and order could swap places between frames. On a tie,
    // sprites come first, then particles, then skeletons, each in the order they were enabled.
    return a.seq < b.seq;
  });
  const Rect view = cam->worldRect();
  auto offscreen = [&](Vec2 c, Vec2 halfSizeWorld) {
    float m = std::max(halfSizeWorld.x, halfSizeWorld.y);
    return c.x + m < view.x || c.x - m > view.x + view.w || c.y + m < view.y ||
           c.y - m > view.y + view.h;
  };
  for (auto& it : items) {
    if (it.kind == 0) {
      auto* s = static_cast<SpriteRenderer*>(it.c);
      GameObject* o = s->gameObject();
      Vec3 sc = o->lossyScale();
      // An unset size comes from the pixels at 100 to the world unit: a 64 by 32 sprite is 0.64 by
      // 0.32 units. If just one side is 0, the size is used as given.
      Vec2 size = s->size.x == 0 && s->size.y == 0 ? spriteSize(s->sprite) * 0.01f : s->size;
      Vec2 world{size.x * std::fabs(sc.x), size.y * std::fabs(sc.y)};
      Vec3 p = o->position();
      if (offscreen(p.xy(), world * 0.5f)) continue;
      DrawSprite d;
      d.sprite = s->sprite;
      d.center = cam->worldToScreenPoint(p).xy();
      d.size = world * ppu;
      d.rotationDeg = o->rotation();
      d.tint = s->color;
      // A negative x scale mirrors the sprite as flipX does, so both together cancel out. The size
      // was taken from absolute values, and the sign lives on here alone.
      d.flipX = s->flipX != (sc.x < 0);
      d.flipY = sc.y < 0;
      renderer_->draw(d);
    } else if (it.kind == 1) {
      auto* ps = static_cast<ParticleSystem*>(it.c);
      const auto& em = ps->emitter;
      for (auto& part : em.particles()) {
        // Particle positions go through the emitter to world space first, as the stored ones may
        // not be world positions.
        Vec2 wp = em.worldPos(part);
        DrawSprite d;
        d.center = cam->worldToScreenPoint({wp.x, wp.y, 0}).xy();
        d.size = {part.size * ppu, part.size * ppu};
        d.rotationDeg = part.rotationDeg;
        d.tint = part.color;
        // Without a sprite, a particle is a plain rectangle. Its corner is worked out from the
        // centre here, because drawRect() takes a corner and draw() takes a centre.
        if (em.settings().sprite.empty()) {
          renderer_->drawRect(
              {d.center.x - d.size.x / 2, d.center.y - d.size.y / 2, d.size.x, d.size.y}, d.tint);
        } else {
          d.sprite = em.settings().sprite;
          renderer_->draw(d);
        }
      }
    } else {
      auto* k = static_cast<SkeletonAnimation*>(it.c);
      GameObject* o = k->gameObject();
      Vec3 sc = o->lossyScale();
      // Slots are drawn in the skeleton's own order, which lets parts overlap rightly; the whole
      // skeleton holds one place in the sorted list, so nothing else can come between its parts.
      for (int si : k->data->drawOrder()) {
        const SlotData& slot = k->data->slots[si];
        const SlotState& st = k->pose.slots[si];
        // Both flags must allow the slot: the pose's, which animation can change, and the one in
        // the shared data.
        if (!st.visible || !slot.visible || slot.sprite.empty()) continue;
        WorldTransform wt = k->pose.slotWorld(*k->data, si);
        // Skeleton units become world units through unitScale before the object's transform is
        // applied. The size below carries the same factor, so the two must change together.
        Vec3 wp =
            o->transformPoint({wt.position.x * k->unitScale, wt.position.y * k->unitScale, 0});
        DrawSprite d;
        d.sprite = slot.sprite;
        d.center = cam->worldToScreenPoint(wp).xy();
        d.size = {std::fabs(slot.size.x * wt.scale.x * k->unitScale * sc.x) * ppu,
                  std::fabs(slot.size.y * wt.scale.y * k->unitScale * sc.y) * ppu};
        // Mirroring reverses the sense of turning: a bone at 30 degrees on an object with negative
        // x scale is drawn at -30, plus the object's own rotation.
        d.rotationDeg = o->rotation() + (sc.x < 0 ? -wt.rotation : wt.rotation);
        d.flipX = (sc.x < 0) != (wt.scale.x < 0);
        d.tint = {slot.tint.r * st.color.r * k->tint.r, slot.tint.g * st.color.g * k->tint.g,
                  slot.tint.b * st.color.b * k->tint.b, slot.tint.a * st.color.a * k->tint.a};
        renderer_->draw(d);
      }
    }
  }
}

// Draws in the order the event system's list gives, so later elements cover earlier ones.
void RenderSystem::drawUI() {
  for (UIElement* e : host().events().drawList())
    if (e->gameObject()->activeInHierarchy()) drawElement(e, false);
}

// Draws an image or a label; an element of another type draws nothing. With `ahead` set, place and
// alpha are replaced so that an element which is off screen or faded out still reaches the
// renderer.
void RenderSystem::drawElement(UIElement* e, bool ahead) {
  const float ref = host().config().referenceScale();
  Vec2 c = e->screenCenter();
  Vec2 s = e->screenSize();
  const float group = ahead ? 1.0f : e->groupAlpha();
  if (group <= 0) return;
  if (ahead) c = {host().config().width * 0.5f, host().config().height * 0.5f};
  if (auto* img = dynamic_cast<Image*>(e)) {
    if (img->color.a <= 0 && !ahead) return;
    if (img->sprite.empty()) {
      Color fillColor = img->color;
      fillColor.a *= group;
      renderer_->drawRect({c.x - s.x / 2, c.y - s.y / 2, s.x, s.y}, fillColor);
      return;
    }
    DrawSprite d;
    d.sprite = img->sprite;
    d.center = c;
    d.size = s;
    d.rotationDeg = e->screenRotation();
    d.tint = img->color;
    d.tint.a *= group;
    d.fill = img->fillMethod;
    d.fillAmount = img->fillAmount();
    if (ahead) d.tint = {1, 1, 1, 1};  // the plain copy, which any tint of it starts from
    // A fill that has run down to 0 has nothing to show; an image without a fill method ignores
    // the amount.
    if (d.fill != FillMethod::None && d.fillAmount <= 0) return;
    renderer_->draw(d);
  } else if (auto* lb = dynamic_cast<Label*>(e)) {
    if (lb->text.empty() || (lb->color.a <= 0 && !ahead)) return;
    Vec3 ls = e->gameObject()->lossyScale();
    UICanvas* cv = e->canvas();
    // On a world canvas the font size is in world units: a size of 0.3 at scale 1 with a reference
    // scale of 2 gives 0.3 * 100 * 2 = 60 pixels. On other canvases the object's scale alone turns
    // it into pixels.
    float unit = cv && cv->space == CanvasSpace::World ? 100.0f * ref : 1.0f;
    float px = lb->fontSize * std::fabs(ls.y) * unit;
    if (px < 2) return;
    TextStyle st;
    st.align = lb->align;
    st.valign = VAlign::Middle;
    st.bold = lb->bold;
    st.rotationDeg = e->screenRotation();
    if (lb->outline.a > 0) {
      // The outline grows with the text, 2.8 pixels for 40 pixel text, but stays at least 1 pixel
      // so that small text keeps it.
      st.outlinePx = std::max(1.0f, px * 0.07f);
      st.outlineColor = lb->outline;
    }
    // Text is placed from the edge it is aligned to: the left or right side of the element's box,
    // or its centre.
    Vec2 anchor = c;
    if (lb->align == Align::Left) anchor.x = c.x - s.x / 2;
    if (lb->align == Align::Right) anchor.x = c.x + s.x / 2;
    Color ink = lb->color;
    ink.a *= group;
    st.outlineColor.a *= group;
    if (ahead) {  // a line is kept by its colour; how see-through it is drawn is not in it
      ink.a = 1;
      if (lb->outline.a > 0) st.outlineColor.a = 1;
    }
    renderer_->drawText(lb->text, anchor, px, ink, st);
  }
}

namespace {
// The UI elements at or under o that are switched off there or above: what a scene holds ready
// but hidden.
void collectHidden(GameObject* o, bool hidden, std::vector<UIElement*>& out) {
  if (o->isDestroyed()) return;
  hidden = hidden || !o->activeSelf();
  if (hidden)
    for (auto& c : o->components())
      if (auto* e = dynamic_cast<UIElement*>(c.get()); e && e->enabled()) out.push_back(e);
  for (auto* ch : o->children()) collectHidden(ch, hidden, out);
}
}  // namespace

// Collects the hidden UI, then dry-runs each element not yet prepared until the time is used up.
// With no working renderer it returns true, so a caller waiting for it is not held up.
bool RenderSystem::prepareHidden(double seconds) {
  if (!renderer_ || !renderer_->ready()) return true;
  // Once all is ready, a look now and then finds what the scene has built since.
  const long frame = currentFrame();
  // The 30 frame pause applies once everything was ready; while work is left, each call looks
  // again.
  if (hiddenReady_ && frame - hiddenLook_ < 30) return true;
  hiddenLook_ = frame;
  const auto start = std::chrono::steady_clock::now();
  std::vector<UIElement*> hidden;
  // Starts from active root objects that carry a canvas. A canvas whose root is itself switched
  // off is not entered.
  for (auto& o : host().scene().objects())
    if (!o->parent() && !o->isDestroyed() && o->activeSelf() && o->getComponent<UICanvas>())
      collectHidden(o.get(), false, hidden);
  // Forgets elements whose object is gone. The map is keyed by address, and a new element could be
  // given the same one.
  std::erase_if(prepared_, [](const auto& p) { return !p.second; });
  bool first = true;
  for (UIElement* e : hidden) {
    auto it = prepared_.find(e);
    if (it != prepared_.end() && it->second.get() == e->gameObject()) continue;
    // A large copy takes about this long to make: one that would not fit waits for a pass of
    // its own.
    const Vec2 px = e->screenSize();
    // Guesses 10 nanoseconds a pixel: a 1000 by 1000 element counts as 0.01 seconds. With a limit
    // of 0.004 it waits until it is first in a pass, where the limit is not checked, so even the
    // largest gets its turn.
    const double guess = std::fabs(px.x * px.y) * 1e-8;
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!first && (spent >= seconds || spent + guess > seconds)) {
      hiddenReady_ = false;
      return false;
    }
    first = false;
    prepared_[e] = Ref<GameObject>(e->gameObject());
    renderer_->dryRun([&] { drawElement(e, true); });
  }
  hiddenReady_ = true;
  return true;
}

void drawAdOverlays(Renderer& r, const std::vector<Overlay>& list, float k) {
  // Overlay rectangles come in reference units and become frame pixels here. Text heights and
  // fixed margins are multiplied by k one by one, so a new constant needs it too.
  auto px = [k](Rect rc) { return Rect{rc.x * k, rc.y * k, rc.w * k, rc.h * k}; };
  const Color ink{0.1f, 0.1f, 0.12f, 1}, accent{0.16f, 0.45f, 0.95f, 1}, white{1, 1, 1, 1};
  for (const Overlay& o : list) {
    const Rect a = px(o.rect);
    if (!o.modal) {
      // A banner: a light bar with the ad mark on the left and the ad's text in the middle.
      r.drawRect(a, {0.96f, 0.96f, 0.93f, 1});
      r.drawRect(a, {0.55f, 0.55f, 0.5f, 1}, false);
      // The mark takes 34% of a narrow banner but stops at 120 units: a 320 wide banner gives
      // 108.8, a 468 wide one gives 120. The ad's text is centred in what is left.
      const float tagW = std::min(a.w * 0.34f, 120 * k);
      r.drawRect({a.x, a.y, tagW, a.h}, accent);
      r.drawText("Advertisement", {a.x + tagW / 2, a.y + a.h / 2}, 11 * k, white, Align::Center,
                 true);
      r.drawText(o.label, {a.x + tagW + (a.w - tagW) / 2, a.y + a.h / 2}, 18 * k, ink,
                 Align::Center);
      continue;
    }
    // A full screen ad covers the game; the close button sits in its top-right corner.
    r.drawRect(a, {0.04f, 0.05f, 0.08f, 0.94f});
    // The card is centred, with 15% of the width free on each side and 20% of the height above and
    // below. Text and bar inside are placed by fractions of it, measured from the bottom.
    const Rect card{a.x + a.w * 0.15f, a.y + a.h * 0.2f, a.w * 0.7f, a.h * 0.6f};
    r.drawRect(card, o.kind == AdKind::Rewarded ? Color{0.2f, 0.16f, 0.3f, 1}
                                                : Color{0.15f, 0.22f, 0.32f, 1});
    r.drawRect(card, accent, false);
    r.drawText("Advertisement", {a.x + 24 * k, a.y + a.h - 44 * k}, 24 * k, {0.8f, 0.82f, 0.9f, 1},
               Align::Left, true);
    r.drawText(o.kind == AdKind::Rewarded ? "Rewarded video" : "Interstitial",
               {card.x + card.w / 2, card.y + card.h * 0.68f}, 40 * k, white, Align::Center, true);
    r.drawText(o.label, {card.x + card.w / 2, card.y + card.h * 0.42f}, 26 * k,
               {0.9f, 0.9f, 0.95f, 1}, Align::Center);
    if (o.kind == AdKind::Rewarded) {
      // How much of the video has played.
      const Rect bar{card.x + card.w * 0.1f, card.y + card.h * 0.15f, card.w * 0.8f, 14 * k};
      r.drawRect(bar, {0.3f, 0.3f, 0.35f, 1});
      // The progress is clamped so the green part stays inside its bar.
      r.drawRect({bar.x, bar.y, bar.w * clamp01(o.progress), bar.h}, {0.35f, 0.85f, 0.45f, 1});
    }
    if (o.actionButton.w > 0 && o.actionButton.h > 0) {
      // The advertiser's button: greyed while the ad still ignores taps.
      const Rect b = px(o.actionButton);
      r.drawRect(b, o.actionArmed ? Color{0.2f, 0.62f, 0.3f, 1} : Color{0.3f, 0.33f, 0.36f, 1});
      r.drawRect(b, white, false);
      r.drawText("LEARN MORE", {b.x + b.w / 2, b.y + b.h / 2}, 30 * k, white, Align::Center, true);
    }
    // A button with no width or height is not drawn at all. Otherwise the same rectangle shows the
    // seconds left until closeShown is set, and the cross from then on.
    if (o.closeButton.w > 0 && o.closeButton.h > 0 && !o.closeShown) {
      // The countdown before the close control comes up.
      const Rect c = px(o.closeButton);
      r.drawRect(c, {0.25f, 0.25f, 0.28f, 1});
      r.drawText(std::to_string(o.closeIn), {c.x + c.w / 2, c.y + c.h / 2}, 26 * k, white,
                 Align::Center, true);
    } else if (o.closeButton.w > 0 && o.closeButton.h > 0) {
      const Rect c = px(o.closeButton);
      r.drawRect(c, {0.92f, 0.92f, 0.92f, 1});
      r.drawRect(c, ink, false);
      const float m = c.w * 0.28f;
      r.drawLine({c.x + m, c.y + m}, {c.x + c.w - m, c.y + c.h - m}, ink, std::max(2.0f, 4 * k));
      r.drawLine({c.x + m, c.y + c.h - m}, {c.x + c.w - m, c.y + m}, ink, std::max(2.0f, 4 * k));
    }
  }
}

// Runs the same four steps as render(), in the same order, so a step added there belongs here as
// well. The drawing may be run again on a later call, so overlay functions should not count on
// being called once per frame.
bool RenderSystem::prepareFrame(double seconds) {
  if (!renderer_ || !renderer_->ready()) return true;
  return renderer_->dryRunFor(seconds, [&] {
    drawWorld();
    drawUI();
    for (auto& o : overlays) o(*renderer_);
    drawAdOverlays(*renderer_, host().ads().overlays(), host().config().adScale());
  });
}

void RenderSystem::render() {
  // Pausing beats everything; next a request draws the frame even headless or while held; failing
  // that, a window draws unless held. The request is cleared after this test, so one made during a
  // pause survives it.
  if (paused_ || (!wanted_ && (!always_ || held_))) return;
  wanted_ = false;
  // The renderer is set up on the first frame wanted, so a headless run that asks for no pixels
  // does not pay for it here. After a failed try init() returns false at once.
  if (!renderer_ && !init(host().config())) return;
  if (!renderer_) return;
  const auto start = std::chrono::steady_clock::now();
  Camera* cam = Camera::main(host());
  renderer_->beginFrame(cam ? cam->background : Color{0, 0, 0, 1});
  if (cam && (viewShake.x != 0 || viewShake.y != 0)) {
    GameObject* o = cam->gameObject();
    const Vec3 at = o->position();
    // Moves the camera object for the world pass and puts it back before the UI, overlays and game
    // code can read its position.
    o->setPosition({at.x + viewShake.x, at.y + viewShake.y, at.z});
    drawWorld();
    o->setPosition(at);
  } else {
    drawWorld();
  }
  drawUI();
  for (auto& o : overlays) o(*renderer_);
  // The phone's ad SDK draws over the whole app; so do we, in a window and in screenshots.
  drawAdOverlays(*renderer_, host().ads().overlays(), host().config().adScale());
  // Stamped after drawing, so present() and the capture methods can tell that this frame's pixels
  // exist.
  drawnFrame_ = currentFrame();
  ++framesDrawn_;
  lastDraw_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RenderSystem::present() {
  // Skips frames that were not drawn, such as held or paused ones, so the window is not handed the
  // same picture again.
  if (!display_ || !renderer_ || !drawnThisFrame()) return;
  const Renderer::FramePixels f = renderer_->finishFrame();
  display_->present(f.pixels, f.pitch);
}

std::vector<uint8_t> RenderSystem::capture() {
  if (!drawnThisFrame()) {
    // Asking first is what makes render() draw headless or while held. A frame already drawn in
    // this step is read as it is, not drawn twice.
    wanted_ = true;
    render();
  }
  if (!renderer_) return {};
  return renderer_->readRGB();
}

bool RenderSystem::screenshot(const std::string& path, std::string* problem) {
  if (!drawnThisFrame()) {
    wanted_ = true;
    render();
  }
  if (!renderer_) {
    // The problem text is optional, so a caller may pass null and go by the result alone.
    if (problem) *problem = "screenshot: drawing is not available";
    return false;
  }
  return renderer_->savePNG(path, problem);
}

}  // namespace eng
