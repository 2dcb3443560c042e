#include "engine/physics/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

namespace eng {
namespace {

// Box2D keeps a skin of this thickness around every polygon. We build the box core that much
// smaller so the skinned outline is exactly the size the caller asked for.
constexpr float kSkin = b2_polygonRadius;
constexpr float kMinCoreHalf = 0.0025f;
constexpr float kMinBoxHalf = kSkin + kMinCoreHalf;
constexpr float kMinRadius = 0.005f;
// Edge points of a rotated box land an ulp or so either side; they still count as inside.
constexpr float kPointSlack = 1e-5f;
static_assert(PhysicsWorld::kMaxTravelPerStep == b2_maxTranslation);

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void complain(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::fputs("physics: ", stderr);
  std::vfprintf(stderr, fmt, args);
  std::fputc('\n', stderr);
  va_end(args);
}

b2Vec2 toB2(Vec2 v) {
  return {v.x, v.y};
}
Vec2 fromB2(b2Vec2 v) {
  return {v.x, v.y};
}
bool finite(float f) {
  return std::isfinite(f);
}
bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

b2BodyType toB2(BodyKind k) {
  switch (k) {
    case BodyKind::Dynamic:
      return b2_dynamicBody;
    case BodyKind::Kinematic:
      return b2_kinematicBody;
    case BodyKind::Static:
      return b2_staticBody;
  }
  return b2_staticBody;
}

BodyKind fromB2(b2BodyType t) {
  switch (t) {
    case b2_dynamicBody:
      return BodyKind::Dynamic;
    case b2_kinematicBody:
      return BodyKind::Kinematic;
    case b2_staticBody:
      break;
  }
  return BodyKind::Static;
}

ShapeId idOf(b2Fixture* f) {
  return static_cast<ShapeId>(f->GetUserData().pointer) - 1;
}

PhysicsMaterial sanitize(std::optional<PhysicsMaterial> mat, ShapeId id) {
  PhysicsMaterial m = mat.value_or(PhysicsMaterial{});
  PhysicsMaterial fixed = m;
  fixed.bounciness = finite(m.bounciness) ? std::clamp(m.bounciness, 0.0f, 1.0f) : 0.0f;
  fixed.friction = finite(m.friction) ? std::max(m.friction, 0.0f) : PhysicsMaterial{}.friction;
  if (!(fixed == m))
    complain("shape %d: material bounciness %g / friction %g out of range, using %g / %g", id,
             m.bounciness, m.friction, fixed.bounciness, fixed.friction);
  return fixed;
}

}  // namespace

struct PhysicsWorld::Impl final : b2ContactListener {
  struct Shape {
    BodyId body = -1;
    bool box = true;
    Vec2 half;         // boxes
    float radius = 0;  // circles
    Vec2 offset;
    bool sensor = false;
    std::uintptr_t user = 0;
    std::optional<PhysicsMaterial> mat;  // as given, before sanitizing
    bool enabled = true;
    b2Fixture* fixture = nullptr;  // null while disabled
  };
  struct Body {
    b2Body* body = nullptr;
    std::vector<ShapeId> shapes;
    std::optional<Vec2> moveTarget;
  };
  struct Pending {
    ContactEvent ev;
    // An end caused by rebuilding a body's contacts (setKind). If the same pair begins again on
    // the next step, the pair never really separated and both are dropped.
    bool provisional = false;
  };
  struct Restore {
    b2Body* body;
    b2Vec2 velocity;
    float gravityScale;
  };

  explicit Impl(Vec2 gravity) : world(toB2(gravity)) {
    world.SetContactListener(this);
    world.SetAllowSleeping(false);
  }

  b2World world;
  std::unordered_map<BodyId, Body> bodies;
  std::unordered_map<ShapeId, Shape> shapes;
  BodyId nextBody = 0;
  ShapeId nextShape = 0;
  std::vector<Pending> queue;
  int provisionalCount = 0;
  bool rebuilding = false;
  std::vector<BodyId> moves;
  std::vector<Restore> restore;  // scratch for step()
  float bounceThreshold = kDefaultBounceThreshold;
  float stepDt = 0;  // of the step running now, for PreSolve

  // --- lookups ------------------------------------------------------------------------------

  Body* findBody(BodyId id, const char* what) {
    auto it = bodies.find(id);
    if (it != bodies.end()) return &it->second;
    complain("%s: no body %d", what, id);
    return nullptr;
  }
  const Body* findBody(BodyId id, const char* what) const {
    return const_cast<Impl*>(this)->findBody(id, what);
  }
  Shape* findShape(ShapeId id, const char* what) {
    auto it = shapes.find(id);
    if (it != shapes.end()) return &it->second;
    complain("%s: no shape %d", what, id);
    return nullptr;
  }
  const Shape* findShape(ShapeId id, const char* what) const {
    return const_cast<Impl*>(this)->findShape(id, what);
  }
  std::uintptr_t userOf(ShapeId id) const {
    auto it = shapes.find(id);
    return it == shapes.end() ? 0 : it->second.user;
  }

  // --- contact listener: runs inside Box2D, so it only records ------------------------------

  void BeginContact(b2Contact* c) override {
    ShapeId a = idOf(c->GetFixtureA()), b = idOf(c->GetFixtureB());
    if (provisionalCount > 0) {
      for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!it->provisional) continue;
        const ContactEvent& e = it->ev;
        if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) {
          queue.erase(it);
          --provisionalCount;
          return;
        }
      }
    }
    queue.push_back({{true, a, b, userOf(a), userOf(b)}, false});
  }

  void EndContact(b2Contact* c) override {
    ShapeId a = idOf(c->GetFixtureA()), b = idOf(c->GetFixtureB());
    queue.push_back({{false, a, b, userOf(a), userOf(b)}, rebuilding});
    if (rebuilding) ++provisionalCount;
  }

  // Restitution is decided per touching solid contact just before the solver runs. Box2D only
  // bounces impacts faster than a fixed threshold; at 60 Hz a bouncy ball resting on the floor
  // settles into endless hops at g*dt/(1-bounciness) (0.65 units/s for 0.75) unless the threshold
  // is above that. So contacts that gravity pushes shut get that much more; everything else (walls
  // beside the ball, zero gravity) keeps the low base and slow taps still bounce.
  void PreSolve(b2Contact* c, const b2Manifold*) override {
    float e = std::min(c->GetRestitution(), 0.95f);
    if (e <= 0) return;
    b2Vec2 g = world.GetGravity();
    auto pull = [&](const b2Body* body) {
      return body->GetType() == b2_dynamicBody ? body->GetGravityScale() * g : b2Vec2_zero;
    };
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    const b2Body* a = c->GetFixtureA()->GetBody();
    const b2Body* b = c->GetFixtureB()->GetBody();
    float closing = std::abs(b2Dot(pull(b) - pull(a), wm.normal)) * stepDt;
    c->SetRestitutionThreshold(std::max(bounceThreshold, 1.1f * closing / (1 - e)));
  }

  // --- shapes -------------------------------------------------------------------------------

  void dropEventsNaming(const std::vector<ShapeId>& gone) {
    auto names = [&](const Pending& p) {
      for (ShapeId id : gone)
        if (p.ev.a == id || p.ev.b == id) return true;
      return false;
    };
    for (const Pending& p : queue)
      if (p.provisional && names(p)) --provisionalCount;
    std::erase_if(queue, names);
  }

  static void fillPolygon(const Shape& s, b2PolygonShape& poly) {
    poly.SetAsBox(s.half.x - kSkin, s.half.y - kSkin, toB2(s.offset), 0.0f);
  }
  static void fillCircle(const Shape& s, b2CircleShape& circle) {
    circle.m_radius = s.radius;
    circle.m_p = toB2(s.offset);
  }

  void attach(ShapeId id, Shape& s) {
    b2PolygonShape poly;
    b2CircleShape circle;
    b2FixtureDef fd;
    if (s.box) {
      fillPolygon(s, poly);
      fd.shape = &poly;
    } else {
      fillCircle(s, circle);
      fd.shape = &circle;
    }
    PhysicsMaterial m = sanitize(s.mat, id);
    fd.isSensor = s.sensor;
    fd.density = s.sensor ? 0.0f : 1.0f;  // triggers add no mass
    fd.friction = m.friction;
    fd.restitution = m.bounciness;
    fd.restitutionThreshold = bounceThreshold;
    fd.userData.pointer = static_cast<std::uintptr_t>(id) + 1;
    s.fixture = bodies.at(s.body).body->CreateFixture(&fd);
  }

  ShapeId add(BodyId bodyId, Shape s, const char* what) {
    Body* b = findBody(bodyId, what);
    if (!b) return -1;
    ShapeId id = nextShape++;
    s.body = bodyId;
    Shape& rec = shapes.emplace(id, std::move(s)).first->second;
    attach(id, rec);
    b->shapes.push_back(id);
    return id;
  }

  // Makes Box2D pick up a shape edit or kind change: refreshes the broad-phase boxes and looks
  // for new pairs at the start of the next step rather than one step later.
  static void resync(b2Body* b) { b->SetTransform(b->GetPosition(), b->GetAngle()); }

  void reshape(Shape& s) {
    if (!s.fixture) return;  // picked up when re-enabled
    b2Shape* shape = s.fixture->GetShape();
    if (s.box)
      fillPolygon(s, *static_cast<b2PolygonShape*>(shape));
    else
      fillCircle(s, *static_cast<b2CircleShape*>(shape));
    b2Body* b = s.fixture->GetBody();
    if (!s.sensor) b->ResetMassData();
    resync(b);
  }

  bool contains(const Shape& s, b2Vec2 p) const {
    const b2Transform& xf = bodies.at(s.body).body->GetTransform();
    b2Vec2 local = b2MulT(xf, p) - toB2(s.offset);
    if (s.box)
      return std::abs(local.x) <= s.half.x + kPointSlack &&
             std::abs(local.y) <= s.half.y + kPointSlack;
    float r = s.radius + kPointSlack;
    return local.LengthSquared() <= r * r;
  }
};

// --- world --------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Vec2 gravity) {
  if (!finite(gravity)) {
    complain("gravity (%g, %g) is not finite, using zero", gravity.x, gravity.y);
    gravity = {0, 0};
  }
  impl_ = std::make_unique<Impl>(gravity);
}

PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

BodyId PhysicsWorld::createBody(BodyKind kind, Vec2 pos, float angleRad) {
  if (!finite(pos) || !finite(angleRad)) {
    complain("createBody: position (%g, %g) / angle %g is not finite", pos.x, pos.y, angleRad);
    return -1;
  }
  Impl& w = *impl_;
  BodyId id = w.nextBody++;
  b2BodyDef bd;
  bd.type = toB2(kind);
  bd.position = toB2(pos);
  bd.angle = angleRad;
  bd.allowSleep = false;  // a sleeping body misses teleports
  bd.userData.pointer = static_cast<std::uintptr_t>(id) + 1;
  w.bodies[id].body = w.world.CreateBody(&bd);
  return id;
}

void PhysicsWorld::destroyBody(BodyId body) {
  Impl& w = *impl_;
  Impl::Body* b = w.findBody(body, "destroyBody");
  if (!b) return;
  w.world.DestroyBody(b->body);  // queues ends for its touching pairs, dropped just below
  w.dropEventsNaming(b->shapes);
  for (ShapeId id : b->shapes) w.shapes.erase(id);
  std::erase(w.moves, body);
  w.bodies.erase(body);
}

ShapeId PhysicsWorld::addBox(BodyId body, Vec2 halfExtents, Vec2 offset, bool sensor,
                             std::uintptr_t user, std::optional<PhysicsMaterial> mat) {
  if (!finite(halfExtents) || !finite(offset)) {
    complain("addBox: half extents (%g, %g) / offset (%g, %g) not finite", halfExtents.x,
             halfExtents.y, offset.x, offset.y);
    return -1;
  }
  if (halfExtents.x <= 0 || halfExtents.y <= 0)
    complain("addBox: half extents (%g, %g) must be > 0, using at least %g", halfExtents.x,
             halfExtents.y, kMinBoxHalf);
  Impl::Shape s;
  s.box = true;
  s.half = {std::max(halfExtents.x, kMinBoxHalf), std::max(halfExtents.y, kMinBoxHalf)};
  s.offset = offset;
  s.sensor = sensor;
  s.user = user;
  s.mat = mat;
  return impl_->add(body, std::move(s), "addBox");
}

ShapeId PhysicsWorld::addCircle(BodyId body, float radius, Vec2 offset, bool sensor,
                                std::uintptr_t user, std::optional<PhysicsMaterial> mat) {
  if (!finite(radius) || !finite(offset)) {
    complain("addCircle: radius %g / offset (%g, %g) not finite", radius, offset.x, offset.y);
    return -1;
  }
  if (radius <= 0) complain("addCircle: radius %g must be > 0, using %g", radius, kMinRadius);
  Impl::Shape s;
  s.box = false;
  s.radius = std::max(radius, kMinRadius);
  s.offset = offset;
  s.sensor = sensor;
  s.user = user;
  s.mat = mat;
  return impl_->add(body, std::move(s), "addCircle");
}

void PhysicsWorld::removeShape(ShapeId shape) {
  Impl& w = *impl_;
  Impl::Shape* s = w.findShape(shape, "removeShape");
  if (!s) return;
  Impl::Body& b = w.bodies.at(s->body);
  if (s->fixture) b.body->DestroyFixture(s->fixture);
  w.dropEventsNaming({shape});
  std::erase(b.shapes, shape);
  w.shapes.erase(shape);
}

void PhysicsWorld::setShapeEnabled(ShapeId shape, bool enabled) {
  Impl& w = *impl_;
  Impl::Shape* s = w.findShape(shape, "setShapeEnabled");
  if (!s || s->enabled == enabled) return;
  s->enabled = enabled;
  if (enabled) {
    w.attach(shape, *s);
  } else {
    // Taking the fixture out of Box2D ends its pairs now and keeps it out of every query.
    s->fixture->GetBody()->DestroyFixture(s->fixture);
    s->fixture = nullptr;
  }
}

bool PhysicsWorld::shapeEnabled(ShapeId shape) const {
  const Impl::Shape* s = impl_->findShape(shape, "shapeEnabled");
  return s && s->enabled;
}

void PhysicsWorld::setMaterial(ShapeId shape, std::optional<PhysicsMaterial> mat) {
  Impl::Shape* s = impl_->findShape(shape, "setMaterial");
  if (!s) return;
  s->mat = mat;
  if (!s->fixture) return;
  PhysicsMaterial m = sanitize(mat, shape);
  b2Fixture* f = s->fixture;
  f->SetFriction(m.friction);
  f->SetRestitution(m.bounciness);
  // Contacts mix the material when they are made; refresh the ones already there.
  for (b2ContactEdge* ce = f->GetBody()->GetContactList(); ce; ce = ce->next) {
    b2Contact* c = ce->contact;
    if (c->GetFixtureA() != f && c->GetFixtureB() != f) continue;
    c->ResetFriction();
    c->ResetRestitution();
  }
}

void PhysicsWorld::resizeBox(ShapeId shape, Vec2 halfExtents, Vec2 offset) {
  Impl::Shape* s = impl_->findShape(shape, "resizeBox");
  if (!s) return;
  if (!s->box) {
    complain("resizeBox: shape %d is a circle", shape);
    return;
  }
  if (!finite(halfExtents) || !finite(offset)) {
    complain("resizeBox: half extents (%g, %g) / offset (%g, %g) not finite", halfExtents.x,
             halfExtents.y, offset.x, offset.y);
    return;
  }
  if (halfExtents.x <= 0 || halfExtents.y <= 0)
    complain("resizeBox: half extents (%g, %g) must be > 0, using at least %g", halfExtents.x,
             halfExtents.y, kMinBoxHalf);
  s->half = {std::max(halfExtents.x, kMinBoxHalf), std::max(halfExtents.y, kMinBoxHalf)};
  s->offset = offset;
  impl_->reshape(*s);
}

void PhysicsWorld::resizeCircle(ShapeId shape, float radius, Vec2 offset) {
  Impl::Shape* s = impl_->findShape(shape, "resizeCircle");
  if (!s) return;
  if (s->box) {
    complain("resizeCircle: shape %d is a box", shape);
    return;
  }
  if (!finite(radius) || !finite(offset)) {
    complain("resizeCircle: radius %g / offset (%g, %g) not finite", radius, offset.x, offset.y);
    return;
  }
  if (radius <= 0) complain("resizeCircle: radius %g must be > 0, using %g", radius, kMinRadius);
  s->radius = std::max(radius, kMinRadius);
  s->offset = offset;
  impl_->reshape(*s);
}

// --- bodies -------------------------------------------------------------------------------------

void PhysicsWorld::setTransform(BodyId body, Vec2 pos, float angleRad) {
  Impl::Body* b = impl_->findBody(body, "setTransform");
  if (!b) return;
  if (!finite(pos) || !finite(angleRad)) {
    complain("setTransform: body %d position (%g, %g) / angle %g not finite", body, pos.x, pos.y,
             angleRad);
    return;
  }
  b->body->SetTransform(toB2(pos), angleRad);
}

Vec2 PhysicsWorld::position(BodyId body) const {
  const Impl::Body* b = impl_->findBody(body, "position");
  return b ? fromB2(b->body->GetPosition()) : Vec2{};
}

float PhysicsWorld::angle(BodyId body) const {
  const Impl::Body* b = impl_->findBody(body, "angle");
  return b ? b->body->GetAngle() : 0.0f;
}

void PhysicsWorld::setVelocity(BodyId body, Vec2 v) {
  Impl::Body* b = impl_->findBody(body, "setVelocity");
  if (!b) return;
  if (!finite(v)) {
    complain("setVelocity: body %d velocity (%g, %g) not finite", body, v.x, v.y);
    return;
  }
  b->body->SetLinearVelocity(toB2(v));
}

Vec2 PhysicsWorld::velocity(BodyId body) const {
  const Impl::Body* b = impl_->findBody(body, "velocity");
  return b ? fromB2(b->body->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::setAngularVelocity(BodyId body, float radPerSec) {
  Impl::Body* b = impl_->findBody(body, "setAngularVelocity");
  if (!b) return;
  if (!finite(radPerSec)) {
    complain("setAngularVelocity: body %d value %g not finite", body, radPerSec);
    return;
  }
  b->body->SetAngularVelocity(radPerSec);
}

void PhysicsWorld::setGravityScale(BodyId body, float scale) {
  Impl::Body* b = impl_->findBody(body, "setGravityScale");
  if (!b) return;
  if (!finite(scale)) {
    complain("setGravityScale: body %d scale %g not finite", body, scale);
    return;
  }
  b->body->SetGravityScale(scale);
}

void PhysicsWorld::setFixedRotation(BodyId body, bool fixed) {
  Impl::Body* b = impl_->findBody(body, "setFixedRotation");
  if (b) b->body->SetFixedRotation(fixed);
}

void PhysicsWorld::setKind(BodyId body, BodyKind kind) {
  Impl& w = *impl_;
  Impl::Body* b = w.findBody(body, "setKind");
  if (!b || b->body->GetType() == toB2(kind)) return;
  // Box2D drops every contact of the body here; the ends it reports are provisional.
  w.rebuilding = true;
  b->body->SetType(toB2(kind));
  w.rebuilding = false;
  Impl::resync(b->body);
}

BodyKind PhysicsWorld::kind(BodyId body) const {
  const Impl::Body* b = impl_->findBody(body, "kind");
  return b ? fromB2(b->body->GetType()) : BodyKind::Static;
}

void PhysicsWorld::movePosition(BodyId body, Vec2 target) {
  Impl& w = *impl_;
  Impl::Body* b = w.findBody(body, "movePosition");
  if (!b) return;
  if (!finite(target)) {
    complain("movePosition: body %d target (%g, %g) not finite", body, target.x, target.y);
    return;
  }
  if (b->body->GetType() == b2_staticBody) {
    complain("movePosition: body %d is static, use setTransform", body);
    return;
  }
  if (!b->moveTarget) w.moves.push_back(body);
  b->moveTarget = target;
}

// --- stepping -----------------------------------------------------------------------------------

void PhysicsWorld::step(float dt) {
  if (!finite(dt) || dt < 0) {
    complain("step: dt %g must be finite and >= 0", dt);
    return;
  }
  Impl& w = *impl_;
  w.restore.clear();
  if (dt > 0) {
    for (BodyId id : w.moves) {
      auto it = w.bodies.find(id);
      if (it == w.bodies.end() || !it->second.moveTarget) continue;
      b2Body* b = it->second.body;
      b2Vec2 target = toB2(*it->second.moveTarget);
      it->second.moveTarget.reset();
      if (b->GetType() == b2_staticBody) {
        complain("movePosition: body %d turned static, move dropped", id);
        continue;
      }
      w.restore.push_back({b, b->GetLinearVelocity(), b->GetGravityScale()});
      b->SetGravityScale(0);  // gravity would pull it off the target
      // Box2D moves the centre of mass; aim it where it will sit once the origin is on target.
      float angleAfter = b->GetAngle() + b->GetAngularVelocity() * dt;
      b2Vec2 centreAfter = target + b2Mul(b2Rot(angleAfter), b->GetLocalCenter());
      b2Vec2 travel = centreAfter - b->GetWorldCenter();
      if (travel.Length() > kMaxTravelPerStep * 0.999f) {
        // Beyond what one step can carry: jump instead of crawling there over several steps.
        b->SetTransform(target, b->GetAngle());
        b->SetLinearVelocity(b2Vec2_zero);
      } else {
        b->SetLinearVelocity((1.0f / dt) * travel);
      }
    }
    w.moves.clear();
  }

  // Box2D leaves a dynamic body with only sensors (no density) massless, and a massless body
  // ignores gravity. Such a body weighs one unit, so its gravity scale means what it says.
  for (auto& [id, b] : w.bodies) {
    b2Body* body = b.body;
    if (body->GetType() != b2_dynamicBody || body->GetMass() > 0) continue;
    b2MassData md;
    md.mass = 1;
    md.center = b2Vec2_zero;
    md.I = 0;
    body->SetMassData(&md);
  }

  w.stepDt = dt;
  w.world.Step(dt, kVelocityIterations, kPositionIterations);

  for (const Impl::Restore& r : w.restore) {
    r.body->SetLinearVelocity(r.velocity);
    r.body->SetGravityScale(r.gravityScale);
  }
  // Whatever provisional end did not find its begin again really ended.
  if (w.provisionalCount > 0) {
    for (Impl::Pending& p : w.queue) p.provisional = false;
    w.provisionalCount = 0;
  }
}

std::vector<ContactEvent> PhysicsWorld::takeEvents() {
  Impl& w = *impl_;
  std::vector<ContactEvent> out;
  // A provisional end is only settled by the next step: hold it (and what follows, to keep the
  // order) until then.
  auto firstHeld = std::find_if(w.queue.begin(), w.queue.end(),
                                [](const Impl::Pending& p) { return p.provisional; });
  out.reserve(static_cast<std::size_t>(firstHeld - w.queue.begin()));
  for (auto it = w.queue.begin(); it != firstHeld; ++it) out.push_back(it->ev);
  w.queue.erase(w.queue.begin(), firstHeld);
  return out;
}

// --- queries ------------------------------------------------------------------------------------

ShapeId PhysicsWorld::shapeAtPoint(Vec2 p) const {
  if (!finite(p)) {
    complain("shapeAtPoint: point (%g, %g) not finite", p.x, p.y);
    return -1;
  }
  struct Query final : b2QueryCallback {
    const Impl* w;
    b2Vec2 p;
    ShapeId best = -1;
    bool ReportFixture(b2Fixture* f) override {
      ShapeId id = idOf(f);
      if (id > best && w->contains(w->shapes.at(id), p)) best = id;
      return true;
    }
  } q;
  q.w = impl_.get();
  q.p = toB2(p);
  b2AABB box;
  box.lowerBound = q.p;
  box.upperBound = q.p;
  impl_->world.QueryAABB(&q, box);
  return q.best;
}

Rect PhysicsWorld::shapeBounds(ShapeId shape) const {
  const Impl::Shape* s = impl_->findShape(shape, "shapeBounds");
  if (!s) return {};
  const b2Transform& xf = impl_->bodies.at(s->body).body->GetTransform();
  if (!s->box) {
    b2Vec2 c = b2Mul(xf, toB2(s->offset));
    return {c.x - s->radius, c.y - s->radius, 2 * s->radius, 2 * s->radius};
  }
  b2Vec2 lo{b2_maxFloat, b2_maxFloat}, hi{-b2_maxFloat, -b2_maxFloat};
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      b2Vec2 corner = b2Mul(xf, b2Vec2(s->offset.x + sx * s->half.x, s->offset.y + sy * s->half.y));
      lo = b2Min(lo, corner);
      hi = b2Max(hi, corner);
    }
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::uintptr_t PhysicsWorld::shapeUser(ShapeId shape) const {
  const Impl::Shape* s = impl_->findShape(shape, "shapeUser");
  return s ? s->user : 0;
}

BodyId PhysicsWorld::shapeBody(ShapeId shape) const {
  const Impl::Shape* s = impl_->findShape(shape, "shapeBody");
  return s ? s->body : -1;
}

bool PhysicsWorld::isBody(BodyId body) const {
  return impl_->bodies.contains(body);
}
bool PhysicsWorld::isShape(ShapeId shape) const {
  return impl_->shapes.contains(shape);
}
int PhysicsWorld::bodyCount() const {
  return static_cast<int>(impl_->bodies.size());
}

PhysicsWorld::BroadPhaseStats PhysicsWorld::broadPhaseStats() const {
  const b2World& w = impl_->world;
  BroadPhaseStats st;
  st.pairs = w.GetContactCount();
  for (const b2Contact* c = w.GetContactList(); c; c = c->GetNext())
    if (c->IsTouching()) ++st.touching;
  st.proxies = w.GetProxyCount();
  st.treeHeight = w.GetTreeHeight();
  st.treeQuality = w.GetTreeQuality();
  return st;
}

void PhysicsWorld::setBounceThreshold(float unitsPerSecond) {
  if (!finite(unitsPerSecond) || unitsPerSecond < 0) {
    complain("setBounceThreshold: %g must be finite and >= 0", unitsPerSecond);
    return;
  }
  Impl& w = *impl_;
  w.bounceThreshold = unitsPerSecond;
  for (auto& [id, s] : w.shapes)
    if (s.fixture) s.fixture->SetRestitutionThreshold(unitsPerSecond);
  for (b2Contact* c = w.world.GetContactList(); c; c = c->GetNext()) c->ResetRestitutionThreshold();
}

}  // namespace eng
