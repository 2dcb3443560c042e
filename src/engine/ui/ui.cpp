/*
 * Fits canvases and anchored objects to the screen, works out where elements land in pixels, and
 * turns each frame's touches into calls on components. drawList() collects elements bottom first,
 * raycast() walks that list backwards, and process() offers a press or the start of a drag up the
 * object tree with bubble(); later events go straight to the remembered object with sendTo(). What
 * must last between frames sits in pointers_, one entry per finger, holding Ref handles because a
 * handler may destroy the object.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/objects/camera.h"
#include "engine/objects/host.h"
#include "engine/objects/number_text.h"

namespace eng {

float UICanvas::referenceScale() const {
  return host().config().referenceScale();
}

void UICanvas::awake() {
  if (gameObject()->parent()) return;  // nested canvases take their parent's space
  float s = space == CanvasSpace::Pixels ? referenceScale() : 0.01f;
  gameObject()->localScale = {s, s, 1};
}

// The reference scale depends on the screen, so the root's scale is set again; this overwrites
// whatever else has written to localScale.
void UICanvas::screenChanged() {
  awake();
}

void ScreenAnchor::awake() {
  // The size has to be taken before place() runs, because place() may enlarge it for `cover`.
  if (auto* ui = getComponent<UIElement>()) laidOutSize_ = ui->size;
  place();
}

void ScreenAnchor::onEnable() {
  // A count that differs from the host's means the screen changed since the last placing, so the
  // object catches up when it is enabled.
  if (placedFor_ != host().screenChanges()) place();
}

Vec2 ScreenAnchor::wanted() const {
  const EngineConfig& cfg = host().config();
  const float k = cfg.referenceScale();
  const Vec2 extra =
      cfg.referenceSize() - Vec2{EngineConfig::kReferenceWidth, EngineConfig::kReferenceHeight};
  const ScreenInsets& in = host().safeInsets();
  // Insets come in screen pixels and are divided by k to match the layout. With a 1600-wide
  // reference size and a left inset of 40 reference pixels, more is 320: side -1 shifts by 40,
  // side 1 by 320, and side 0 by (320 + 40) / 2 = 180, the middle of the safe area.
  auto along = [](float s, float more, float low, float high) {
    if (s < 0) return low;
    if (s > 0) return more - high;
    return (more + low - high) * 0.5f;
  };
  return {along(side.x, extra.x, in.left / k, in.right / k),
          along(side.y, extra.y, in.bottom / k, in.top / k)};
}

void ScreenAnchor::place() {
  placedFor_ = host().screenChanges();
  const EngineConfig& cfg = host().config();
  const Vec2 extra =
      cfg.referenceSize() - Vec2{EngineConfig::kReferenceWidth, EngineConfig::kReferenceHeight};
  Vec2 shift = wanted();
  // An anchored object above has moved this one with it already.
  for (GameObject* o = gameObject()->parent(); o; o = o->parent())
    if (auto* above = o->getComponent<ScreenAnchor>()) shift = shift - above->wanted();
  // Moved by the difference only, so whatever else moves the object (a slide) keeps its part;
  // on a 1280x720 screen with no insets nothing is written at all.
  if (shift.x != shifted_.x || shift.y != shifted_.y) {
    Vec3& p = gameObject()->localPosition;
    p = {p.x + shift.x - shifted_.x, p.y + shift.y - shifted_.y, p.z};
    shifted_ = shift;
  }
  if (cover)
    if (auto* ui = getComponent<UIElement>()) {
      // Built from the laid-out size, not the current one, so repeated calls don't add up: 1280
      // wide with 320 extra gives 1600 each time. Insets play no part, so a shade also covers the
      // unsafe margins.
      const Vec2 size{laidOutSize_.x + extra.x, laidOutSize_.y + extra.y};
      if (size.x != ui->size.x || size.y != ui->size.y) ui->size = size;
    }
}

void Image::reportState(nlohmann::json& out) const {
  if (fillMethod != FillMethod::None) out["fill"] = reportNumber(fill_);
}

void Label::reportState(nlohmann::json& out) const {
  out["text"] = text;
}

void Image::setFillAmount(float v) {
  // NaN is caught first because comparisons with it are false, which can let it slip through a
  // clamp.
  fill_ = std::isnan(v) ? 0.0f : clamp01(v);
}

// Finds the nearest canvas, then keeps climbing so that the topmost one wins; null when the
// element is under no canvas.
UICanvas* UIElement::canvas() const {
  for (GameObject* o = gameObject(); o; o = o->parent())
    if (auto* c = o->getComponent<UICanvas>()) {
      while (o->parent()) {  // the root canvas decides the space
        o = o->parent();
        if (auto* rc = o->getComponent<UICanvas>()) c = rc;
      }
      return c;
    }
  return nullptr;
}

namespace {
// The camera a world canvas's element is placed by; none for a pixel canvas.
Camera* worldCamera(const UICanvas* c) {
  // With a null result the helpers below take world coordinates as screen pixels.
  return c && c->space == CanvasSpace::World ? Camera::main(c->host()) : nullptr;
}

Vec2 centerAt(Vec3 p, Camera* cam) {
  return cam ? cam->worldToScreenPoint(p).xy() : p.xy();
}

Vec2 sizeAt(Vec3 s, Vec2 size, Camera* cam) {
  // A mirrored object has a negative scale; without fabs its rectangle would get a negative width
  // or height.
  const Vec2 px{size.x * std::fabs(s.x), size.y * std::fabs(s.y)};
  return cam ? px * cam->pixelsPerUnit() : px;
}

Vec2 centerOn(const GameObject& o, Camera* cam) {
  return centerAt(o.position(), cam);
}

Vec2 sizeOn(const GameObject& o, Vec2 size, Camera* cam) {
  return sizeAt(o.lossyScale(), size, cam);
}
}  // namespace

Vec2 UIElement::screenCenter() const {
  return centerOn(*gameObject(), worldCamera(canvas()));
}

Vec2 UIElement::screenSize() const {
  return sizeOn(*gameObject(), size, worldCamera(canvas()));
}

Rect UIElement::screenRect() const {
  return screenRectOn(canvas());
}

Rect UIElement::screenRectOn(const UICanvas* rootCanvas) const {
  Camera* cam = worldCamera(rootCanvas);
  const Vec2 c = centerOn(*gameObject(), cam), s = sizeOn(*gameObject(), size, cam);
  // Positions are centres, while Rect starts at its lower left corner: centre (640, 360) with size
  // (200, 100) gives {540, 310, 200, 100}. Rotation is left out.
  return {c.x - s.x * 0.5f, c.y - s.y * 0.5f, s.x, s.y};
}

Rect UIElement::screenRectOn(const UICanvas* rootCanvas, const GameObject::WorldPose& pose) const {
  Camera* cam = worldCamera(rootCanvas);
  const Vec2 c = centerAt(pose.position, cam), s = sizeAt(pose.scale, size, cam);
  return {c.x - s.x * 0.5f, c.y - s.y * 0.5f, s.x, s.y};
}

float UIElement::groupAlpha() const {
  float a = 1;
  for (const GameObject* o = gameObject(); o; o = o->parent())
    if (auto* g = o->getComponent<CanvasGroup>()) a *= g->alpha;
  return a;
}

float UIElement::screenRotation() const {
  return gameObject()->rotation();
}

void Button::bind(GameObject* target, const std::string& operation) {
  // A Ref lets the handler notice at click time that the target has gone, which a raw pointer
  // could not. Both throws surface inside the guarded call in click().
  Ref<GameObject> t(target);
  onClick.push_back([t, operation] {
    if (!t) throw MissingReference("button target for \"" + operation + "\" is gone");
    if (!t->sendMessage(operation))
      throw MissingReference("no operation \"" + operation + "\" on " + t->name);
  });
}

void Button::click() {
  if (!interactable) return;
  ++clicks_;
  if (!clickSound.empty()) host().audio().play(clickSound, 0.7f);
  auto handlers = onClick;  // a handler may load a scene or rebind
  for (auto& h : handlers) host().guarded("click", gameObject(), h);
}

bool Button::onPointerDown(const PointerEvent&) {
  // A disabled button still reports the press as handled, so it doesn't bubble to a control behind
  // it in the tree.
  if (!interactable) return true;
  pressed_ = true;
  if (actOnPress) click();
  return true;
}

bool Button::onPointerUp(const PointerEvent&) {
  // Cleared without asking interactable, so a button disabled while held still lets go.
  pressed_ = false;
  return true;
}

bool Button::onPointerClick(const PointerEvent&) {
  // With actOnPress the click already ran on pointer-down; running it here too would count one
  // press twice.
  if (!actOnPress) click();
  return true;
}

// ---- event system ------------------------------------------------------------------------

namespace {

// An inactive object hides its whole subtree, but a disabled element leaves out only itself.
// Parents go in before their children, so children are drawn on top and hit first.
void collect(GameObject* o, std::vector<UIElement*>& out) {
  if (!o->activeSelf() || o->isDestroyed()) return;
  for (auto& c : o->components())
    if (auto* e = dynamic_cast<UIElement*>(c.get()))
      if (e->enabled()) out.push_back(e);
  for (auto* ch : o->children()) collect(ch, out);
}

// Runs fn on the components of o and then of its parents until one reports it handled the
// event; returns the object that did.
GameObject* bubble(GameObject* o, const std::function<bool(Component*)>& fn) {
  for (; o; o = o->parent()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) return nullptr;
    bool handled = false;
    // Indexed, with the size read again each round, because a handler may add components and
    // invalidate an iterator.
    for (size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      if (!c->enabled()) continue;
      bool h = false;
      o->host().guarded("pointer", o, [&] { h = fn(c); });
      // The other components of this object still get the event after one has handled it; only the
      // climb to the parent stops.
      handled |= h;
    }
    if (handled) return o;
  }
  return nullptr;
}

// Unlike bubble(), this stays on one object and ignores the handlers' answers.
void sendTo(GameObject* o, const std::function<bool(Component*)>& fn) {
  if (!o || o->isDestroyed()) return;
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (!c->enabled()) continue;
    o->host().guarded("pointer", o, [&] { fn(c); });
  }
}

bool isSelfOrAncestor(GameObject* anc, GameObject* o) {
  for (; o; o = o->parent())
    if (o == anc) return true;
  return false;
}

}  // namespace

std::vector<UIElement*> EventSystem::drawList() const {
  std::vector<std::pair<int, GameObject*>> roots;
  for (auto& o : host().scene().objects()) {
    if (o->parent() || o->isDestroyed() || !o->activeSelf()) continue;
    if (auto* c = o->getComponent<UICanvas>()) roots.push_back({c->sortingOrder, o.get()});
  }
  // Stable, so canvases with equal sortingOrder keep their scene order.
  std::stable_sort(roots.begin(), roots.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<UIElement*> out;
  for (auto& [order, r] : roots) collect(r, out);
  return out;
}

UIElement* EventSystem::raycast(Vec2 p) const {
  auto list = drawList();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    UIElement* e = *it;
    if (!e->raycastTarget) continue;
    if (e->screenRect().contains(p)) return e;
  }
  return nullptr;
}

bool EventSystem::pointerOverUI(int fingerId) const {
  // hitObject counts as well, so a finger on a plain panel with no handler is still over the UI.
  for (auto& p : pointers_)
    if (p.finger == fingerId && (p.pressTarget || p.hitObject)) return true;
  return false;
}

void EventSystem::reset() {
  pointers_.clear();
}

void EventSystem::process(const Input& in) {
  for (const Touch& t : in.touches()) {
    PointerState* st = nullptr;
    for (auto& p : pointers_)
      if (p.finger == t.fingerId) st = &p;
    PointerEvent ev;
    ev.pointerId = t.fingerId;
    ev.position = t.position;
    ev.delta = t.deltaPosition;

    if (t.phase == TouchPhase::Began || !st) {
      if (t.phase != TouchPhase::Began) continue;  // a finger from before a scene change
      // A finger that begins again while its old entry remains would otherwise have two entries.
      if (st) std::erase_if(pointers_, [&](auto& p) { return p.finger == t.fingerId; });
      PointerState ns{t.fingerId, {}, {}, {}, t.position, t.position};
      ev.pressPosition = t.position;
      if (UIElement* hit = raycast(t.position)) {
        ns.hitObject = Ref<GameObject>(hit->gameObject());
        GameObject* target =
            bubble(hit->gameObject(), [&](Component* c) { return c->onPointerDown(ev); });
        // No handler took the press, so the nearest object with a Button, from the hit upwards,
        // becomes the target for the later up and click.
        if (!target)
          for (GameObject* o = hit->gameObject(); o; o = o->parent())
            if (o->getComponent<Button>()) {
              target = o;
              break;
            }
        ns.pressTarget = Ref<GameObject>(target);
      }
      pointers_.push_back(ns);
      if (!t.tapped) continue;
      // A tap lifts in the frame it pressed: up and click now, as for a finger that ended.
      st = &pointers_.back();
    }

    ev.pressPosition = st->pressPos;
    if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
      // Distance is measured from the press point, not per frame: with a threshold of 10, two
      // moves of 6 the same way make 12 and start the drag. The click is then lost for good, even
      // if the finger returns.
      if (!st->dragging && st->hitObject && (t.position - st->pressPos).length() >= dragThreshold) {
        st->dragging = true;
        st->eligibleForClick = false;
        bubble(st->hitObject.get(), [&](Component* c) { return c->onBeginDrag(ev); });
        // The first onDrag also picks the target: whoever handles it gets the later drag calls. If
        // nobody does, dragTarget stays empty.
        GameObject* d = bubble(st->hitObject.get(), [&](Component* c) { return c->onDrag(ev); });
        st->dragTarget = Ref<GameObject>(d);
      } else if (st->dragging && t.phase == TouchPhase::Moved && st->dragTarget) {
        sendTo(st->dragTarget.get(), [&](Component* c) { return c->onDrag(ev); });
      }
      st->lastPos = t.position;
      continue;
    }

    // Ended or cancelled.
    const bool ended = t.phase == TouchPhase::Ended || t.tapped;
    // Movement in the lifting frame had no Moved phase of its own, so it is delivered before the
    // drag ends.
    if (ended && st->dragging && st->dragTarget && !(t.position == st->lastPos))
      sendTo(st->dragTarget.get(), [&](Component* c) { return c->onDrag(ev); });
    GameObject* press = st->pressTarget.get();
    if (press) sendTo(press, [&](Component* c) { return c->onPointerUp(ev); });
    if (press && ended && st->eligibleForClick) {
      // The ray is cast again after pointer-up, as the click counts only if the finger lifts over
      // the pressed object or something beneath it in the tree.
      UIElement* under = raycast(t.position);
      if (under && isSelfOrAncestor(press, under->gameObject()))
        sendTo(press, [&](Component* c) { return c->onPointerClick(ev); });
    }
    if (st->dragging && st->dragTarget)
      sendTo(st->dragTarget.get(), [&](Component* c) { return c->onEndDrag(ev); });
    int finger = t.fingerId;
    // st points into pointers_, so it must not be used after this erase.
    std::erase_if(pointers_, [&](auto& p) { return p.finger == finger; });
  }
  // Fingers that vanished without an end (cancelled by a focus loss) drop their state.
  std::erase_if(pointers_, [&](const PointerState& p) {
    for (auto& t : in.touches())
      if (t.fingerId == p.finger) return false;
    return true;
  });
}

}  // namespace eng
