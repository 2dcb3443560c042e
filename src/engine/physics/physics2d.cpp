/*
 * Keeps a physics world in step with game objects. Enabling a collider gives its object a Record
 * with one body, to which each further collider adds a shape; the record goes when its last
 * collider is disabled. step carries changed settings, transforms and scales to the bodies,
 * advances the world, writes motion back and then delivers trigger events. The collider's address
 * travels as the shape's user value and is cast back for events and point queries, so a shape must
 * be removed before its collider dies.
 */
#include "engine/physics/physics2d.h"

#include <cmath>
#include <limits>

#include "engine/objects/camera.h"
#include "engine/objects/host.h"

namespace eng {

// ---- components --------------------------------------------------------------------------

void Collider2D::setSharedMaterial(std::optional<PhysicsMaterial> m) {
  material_ = m;
  // Without a shape the material is just stored; colliderEnabled passes it on when it creates one.
  if (shape_ >= 0) host().physics().world().setMaterial(shape_, m);
}

Rect Collider2D::bounds() const {
  Vec2 he = worldHalfExtents();
  Vec3 c = gameObject()->transformPoint({offset.x, offset.y, 0});
  return {c.x - he.x, c.y - he.y, he.x * 2, he.y * 2};
}

// Circles compare squared distances, which avoids a root, and a point exactly on the rim counts as
// inside. Other shapes go by the axis-aligned bounds().
bool Collider2D::overlapsPoint(Vec2 p) const {
  if (isCircle()) {
    Vec3 c = gameObject()->transformPoint({offset.x, offset.y, 0});
    float r = worldHalfExtents().x;
    float dx = p.x - c.x, dy = p.y - c.y;
    return dx * dx + dy * dy <= r * r;
  }
  return bounds().contains(p);
}

void Collider2D::onEnable() {
  host().physics().colliderEnabled(this);
}
void Collider2D::onDisable() {
  host().physics().colliderDisabled(this);
}

// fabs keeps the extents positive under a mirroring scale: size 2 at scale -1.5 gives a half
// extent of 1.5.
Vec2 BoxCollider2D::worldHalfExtents() const {
  Vec3 s = gameObject()->lossyScale();
  return {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f};
}

Vec2 CircleCollider2D::worldHalfExtents() const {
  Vec3 s = gameObject()->lossyScale();
  float r = radius * std::max(std::fabs(s.x), std::fabs(s.y));
  return {r, r};
}

Vec2 Rigidbody2D::velocity() const {
  return velocity_;
}

// Stored first, then pushed by bodyChanged. If the object has no collider and so no record, the
// push does nothing and the stored value is applied once a collider is enabled.
void Rigidbody2D::setVelocity(Vec2 v) {
  velocity_ = v;
  host().physics().bodyChanged(gameObject());
}

void Rigidbody2D::setGravityScale(float g) {
  gravityScale = g;
  host().physics().bodyChanged(gameObject());
}

void Rigidbody2D::setFreezeRotation(bool f) {
  freezeRotation = f;
  host().physics().bodyChanged(gameObject());
}

// Only remembers the target: the next step hands it to the world and clears it, so of several
// calls between two steps the last one counts.
void Rigidbody2D::movePosition(Vec2 target) {
  moveTarget_ = target;
}

void Rigidbody2D::onEnable() {
  host().physics().bodyChanged(gameObject());
}
void Rigidbody2D::onDisable() {
  host().physics().bodyChanged(gameObject());
}

// ---- system ------------------------------------------------------------------------------

Physics2D::Physics2D(Host& host) : host_(host), world_({0, -9.81f}) {}

// The pointer goes into records_ and is valid only until that vector grows or is compacted.
Physics2D::Record* Physics2D::recordOf(GameObject* o) {
  auto it = index_.find(o);
  return it == index_.end() ? nullptr : &records_[it->second];
}

static Rigidbody2D* activeBody(GameObject* o) {
  Rigidbody2D* rb = o->getComponent<Rigidbody2D>();
  return rb && rb->enabled() ? rb : nullptr;
}

// Derives the body's whole setup from the active Rigidbody2D and the mix of colliders, so it is
// rerun whenever either changes. Without a rigid body, solid colliders alone make a static body,
// while a trigger among them makes a dynamic one without gravity, spin or velocity.
void Physics2D::applyBodySettings(Record& r, GameObject* o) {
  Rigidbody2D* rb = activeBody(o);
  bool anySensor = false, anySolid = false;
  for (auto* c : r.colliders) (c->isTrigger ? anySensor : anySolid) = true;
  r.rb = rb;
  if (rb) {
    r.kind = rb->bodyType;
    r.gravityScale = rb->gravityScale;
    r.freezeRotation = rb->freezeRotation;
    // Sensors on a kinematic body: no solver response either way, but a dynamic body pairs.
    const bool sensorOnly = anySensor && !anySolid;
    if (rb->bodyType == BodyKind::Kinematic && sensorOnly) {
      world_.setKind(r.body, BodyKind::Dynamic);
      world_.setGravityScale(r.body, 0);
    } else {
      world_.setKind(r.body, rb->bodyType);
      world_.setGravityScale(r.body, rb->gravityScale);
    }
    world_.setFixedRotation(r.body, rb->freezeRotation);
    world_.setVelocity(r.body, rb->velocity_);
  } else if (anySolid && !anySensor) {
    world_.setKind(r.body, BodyKind::Static);
  } else {
    world_.setKind(r.body, BodyKind::Dynamic);
    world_.setGravityScale(r.body, 0);
    world_.setFixedRotation(r.body, true);
    world_.setVelocity(r.body, {0, 0});
  }
}

// The dynamic kind is provisional, as colliderEnabled calls applyBodySettings right after.
// Recording the pose here stops the next syncTransform from sending it again.
void Physics2D::ensureBody(Record& r, GameObject* o) {
  if (r.body >= 0) return;
  Vec3 p = o->position();
  r.body = world_.createBody(BodyKind::Dynamic, {p.x, p.y}, o->rotation() * kDeg2Rad);
  r.obj = Ref<GameObject>(o);
  r.syncedPos = p;
  r.syncedRot = o->rotation();
}

void Physics2D::colliderEnabled(Collider2D* c) {
  GameObject* o = c->gameObject();
  Record* rec = recordOf(o);
  if (!rec) {
    // Bodies are made here and only here, so appending keeps the records in body order.
    index_[o] = records_.size();
    rec = &records_.emplace_back();
    rec->key = o;
  }
  Record& r = *rec;
  ensureBody(r, o);
  Vec2 he = c->worldHalfExtents();
  Vec3 s = o->lossyScale();
  // Shapes are built at world size, with the scale multiplied into extents and offset.
  // syncedScale_ remembers which scale that was, so step can tell when to resize.
  Vec2 off{c->offset.x * s.x, c->offset.y * s.y};
  auto user = reinterpret_cast<std::uintptr_t>(c);
  if (c->isWideArea())
    c->shape_ = world_.addWideArea(r.body, he, off, user);
  else if (c->isCircle())
    c->shape_ = world_.addCircle(r.body, he.x, off, c->isTrigger, user, c->material_);
  else
    c->shape_ = world_.addBox(r.body, he, off, c->isTrigger, user, c->material_);
  c->syncedScale_ = s;
  r.colliders.push_back(c);
  applyBodySettings(r, o);
}

// The shape is removed before its record is dropped, since dropRecord destroys the body. Setting
// shape_ to -1 makes setSharedMaterial stop addressing the old shape.
void Physics2D::colliderDisabled(Collider2D* c) {
  GameObject* o = c->gameObject();
  Record* r = recordOf(o);
  if (c->shape_ >= 0) world_.removeShape(c->shape_);
  c->shape_ = -1;
  if (!r) return;
  std::erase(r->colliders, c);
  if (r->colliders.empty())
    dropRecord(o);
  else
    applyBodySettings(*r, o);
}

void Physics2D::dropRecord(GameObject* o) {
  auto it = index_.find(o);
  if (it == index_.end()) return;
  Record& r = records_[it->second];
  if (r.body >= 0) world_.destroyBody(r.body);
  // The slot is emptied, not erased, so the positions held in index_ for other objects stay right.
  // Loops skip it by its negative body until compact runs.
  r = Record{};
  ++holes_;
  index_.erase(it);
}

// Erasing keeps the remaining records in order but shifts them, so every index is rewritten: with
// records A, hole, C, the entry for C goes from 2 to 1.
void Physics2D::compact() {
  if (holes_ == 0) return;
  std::erase_if(records_, [](const Record& r) { return r.key == nullptr; });
  for (size_t i = 0; i < records_.size(); ++i) index_[records_[i].key] = i;
  holes_ = 0;
}

void Physics2D::bodyChanged(GameObject* o) {
  if (Record* r = recordOf(o)) applyBodySettings(*r, o);
}

// Compares with the last synced pose, so only a move made by game code reaches the world.
// Resending an unchanged pose would be needless work.
void Physics2D::syncTransform(Record& r, GameObject* o) {
  Vec3 p = o->position();
  float rot = o->rotation();
  if (!(p == r.syncedPos) || rot != r.syncedRot) {
    world_.setTransform(r.body, {p.x, p.y}, rot * kDeg2Rad);
    r.syncedPos = p;
    r.syncedRot = rot;
  }
}

void Physics2D::syncTransforms() {
  for (Record& r : records_)
    if (GameObject* o = r.body >= 0 ? r.obj.get() : nullptr) syncTransform(r, o);
}

// The order matters: settings and transforms go in first so the world steps from what game code
// last set, and handlers run last so they see positions already written back.
void Physics2D::step(float dt) {
  compact();
  // Transforms moved since the last step are carried over to their bodies.
  for (Record& r : records_) {
    GameObject* o = r.body >= 0 ? r.obj.get() : nullptr;
    if (!o) continue;
    if (Rigidbody2D* rb = r.rb) {
      // These fields can be written directly, without the setters, so they are compared with the
      // recorded values here.
      if (rb->bodyType != r.kind || rb->gravityScale != r.gravityScale ||
          rb->freezeRotation != r.freezeRotation)
        applyBodySettings(r, o);
    }
    syncTransform(r, o);
    Vec3 s = o->lossyScale();
    for (auto* c : r.colliders)
      if (!(s == c->syncedScale_)) {
        Vec2 he = c->worldHalfExtents();
        Vec2 off{c->offset.x * s.x, c->offset.y * s.y};
        if (c->isCircle())
          world_.resizeCircle(c->shape_, he.x, off);
        else
          world_.resizeBox(c->shape_, he, off);
        c->syncedScale_ = s;
      }
    // r.rb is read again because applyBodySettings above may have replaced it. The move comes
    // after syncTransform, so it starts from the object's current pose.
    if (Rigidbody2D* rb = r.rb)
      if (rb->moveTarget_) {
        world_.movePosition(r.body, *rb->moveTarget_);
        rb->moveTarget_.reset();
      }
  }

  world_.step(dt);

  // Bodies driven by physics write their motion back.
  for (Record& r : records_) {
    GameObject* o = r.body >= 0 ? r.obj.get() : nullptr;
    Rigidbody2D* rb = r.rb;
    if (!o || !rb || rb->bodyType == BodyKind::Static) continue;
    Vec2 bp = world_.position(r.body);
    Vec3 p = o->position();
    // The world is flat, so the object keeps its own z.
    if (bp.x != p.x || bp.y != p.y) o->setPosition({bp.x, bp.y, p.z});
    if (!rb->freezeRotation) o->setRotation(world_.angle(r.body) / kDeg2Rad);
    rb->velocity_ = world_.velocity(r.body);
    // Read back from the object, not from the world, so that rounding in setPosition or
    // setRotation cannot pass for a move by game code in the next syncTransform.
    r.syncedPos = o->position();
    r.syncedRot = o->rotation();
  }

  // Trigger events go out after the step, one by one; a handler may switch off or remove
  // objects, so each event is checked again before it is delivered.
  auto events = world_.takeEvents();
  for (auto& ev : events) {
    // This test must precede the casts: once a shape is gone, its user value may point to a freed
    // collider.
    if (!world_.isShape(ev.a) || !world_.isShape(ev.b)) continue;
    auto* ca = reinterpret_cast<Collider2D*>(ev.userA);
    auto* cb = reinterpret_cast<Collider2D*>(ev.userB);
    if (!ca->isTrigger && !cb->isTrigger) continue;
    Ref<Collider2D> ra(ca), rbb(cb);
    auto deliver = [&](Collider2D* self, Collider2D* other) {
      GameObject* o = self->gameObject();
      if (!o->activeInHierarchy() || o->isDestroyed()) return;
      // The count is taken up front, so a component added by a handler does not get this event;
      // the second bound covers a list that shrinks meanwhile.
      auto comps = o->components().size();
      for (size_t i = 0; i < comps && i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        // Tested before each component, since the previous handler may have removed either
        // collider.
        if (!ra || !rbb) return;
        host().guarded(ev.begin ? "onTriggerEnter2D" : "onTriggerExit2D", o, [&] {
          if (ev.begin)
            c->onTriggerEnter2D(*other);
          else
            c->onTriggerExit2D(*other);
        });
      }
      ++delivered_;
    };
    deliver(ca, cb);
    // Handlers on the first side may have disabled or removed a collider, in which case the second
    // side hears nothing.
    if (!ra || !rbb || !world_.isShape(ev.a) || !world_.isShape(ev.b)) continue;
    deliver(cb, ca);
  }
}

Collider2D* Physics2D::overlapPoint(Vec2 p) const {
  // A query right after game code moved something must see it where it is now.
  const_cast<Physics2D*>(this)->syncTransforms();
  ShapeId s = world_.shapeAtPoint(p);
  if (s < 0) return nullptr;
  return reinterpret_cast<Collider2D*>(world_.shapeUser(s));
}

// Returns the nearest enabled 3D box under a screen point, or an empty hit without a main camera.
// The ray runs along +z, so a box is hit when the origin lies within its x and y extents, with
// boxes taken as axis-aligned. With the origin at z -10 and a box centred at z 0 with depth 2, the
// near face is at -1, the distance 9 and the hit point at z -1.
RaycastHit3D Physics2D::raycastFromCamera(Vec2 sp) const {
  RaycastHit3D best;
  Camera* cam = Camera::main(host());
  if (!cam) return best;
  Vec3 origin = cam->screenToWorldPoint({sp.x, sp.y, 0});
  float bestDist = std::numeric_limits<float>::max();
  for (auto& o : host().scene().objects()) {
    if (o->isDestroyed() || !o->activeInHierarchy()) continue;
    for (auto* b : o->getComponents<BoxCollider3D>()) {
      if (!b->enabled()) continue;
      Vec3 c = o->transformPoint(b->center);
      Vec3 s = o->lossyScale();
      float hx = std::fabs(b->size.x * s.x) * 0.5f, hy = std::fabs(b->size.y * s.y) * 0.5f;
      float hz = std::fabs(b->size.z * s.z) * 0.5f;
      if (origin.x < c.x - hx || origin.x > c.x + hx || origin.y < c.y - hy || origin.y > c.y + hy)
        continue;
      // The camera looks along +z; the ray enters the box at its near face.
      float zNear = c.z - hz, zFar = c.z + hz;
      // A box wholly behind the origin is skipped; one that contains the origin counts as distance
      // 0.
      if (zFar < origin.z) continue;
      float d = std::max(0.0f, zNear - origin.z);
      // Strictly less, so of two boxes at equal distance the one met first is kept.
      if (d < bestDist) {
        bestDist = d;
        best.collider = b;
        best.distance = d;
        best.point = {origin.x, origin.y, origin.z + d};
      }
    }
  }
  return best;
}

}  // namespace eng
