#pragma once
// What the physics service's source files share: Box2D conversions and checks, and the world's
// private state (PhysicsWorld::Impl). Only physics_world*.cpp include it; Box2D stays out of
// every other header.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics_world.h"

namespace eng {
namespace physics_detail {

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
inline void
complain(const char* fmt, ...) {
  std::va_list args;
  va_start(args, fmt);
  std::fputs("physics: ", stderr);
  std::vfprintf(stderr, fmt, args);
  std::fputc('\n', stderr);
  va_end(args);
}

inline b2Vec2 toB2(Vec2 v) {
  return {v.x, v.y};
}
inline Vec2 fromB2(b2Vec2 v) {
  return {v.x, v.y};
}
inline bool finite(float f) {
  return std::isfinite(f);
}
inline bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

inline b2BodyType toB2(BodyKind k) {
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

inline BodyKind fromB2(b2BodyType t) {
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

inline ShapeId idOf(b2Fixture* f) {
  return static_cast<ShapeId>(f->GetUserData().pointer) - 1;
}

inline PhysicsMaterial sanitize(std::optional<PhysicsMaterial> mat, ShapeId id) {
  PhysicsMaterial m = mat.value_or(PhysicsMaterial{});
  PhysicsMaterial fixed = m;
  fixed.bounciness = finite(m.bounciness) ? std::clamp(m.bounciness, 0.0f, 1.0f) : 0.0f;
  fixed.friction = finite(m.friction) ? std::max(m.friction, 0.0f) : PhysicsMaterial{}.friction;
  if (!(fixed == m))
    complain("shape %d: material bounciness %g / friction %g out of range, using %g / %g", id,
             m.bounciness, m.friction, fixed.bounciness, fixed.friction);
  return fixed;
}

}  // namespace physics_detail
using namespace physics_detail;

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
    b2Fixture* fixture = nullptr;  // null while disabled, and always for a wide area
    // A wide area is a sensor box kept out of Box2D (see addWideArea). Every other shape lists
    // the wide areas it overlaps as of the last step.
    bool wide = false;
    std::vector<ShapeId> inWide;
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
  std::vector<Restore> restore;    // scratch for step()
  std::vector<ShapeId> wideAreas;  // in the order they were added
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
    // A wide area stays out of Box2D: in its tree, a box that size would also lie across the
    // path of every other shape's search for pairs.
    if (s.wide) return;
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
    Shape& rec = shapes.emplace(id, s).first->second;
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

  // --- wide areas ---------------------------------------------------------------------------

  // Ends for every wide area `s` overlapped, queued now, as Box2D does for a fixture taken out.
  void leaveWideAreas(ShapeId id, Shape& s) {
    for (ShapeId area : s.inWide) queue.push_back({{false, area, id, userOf(area), s.user}, false});
    s.inWide.clear();
  }

  // A wide area removed: no shape overlaps it any more, and no ends are due (as for a fixture).
  void forgetWideArea(ShapeId area) {
    std::erase(wideAreas, area);
    for (auto& [id, s] : shapes) std::erase(s.inWide, area);
  }

  // The same, seen from the area: ends for every shape it overlapped, now.
  void emptyWideArea(ShapeId area) {
    for (auto& [id, s] : shapes) {
      auto it = std::find(s.inWide.begin(), s.inWide.end(), area);
      if (it == s.inWide.end()) continue;
      s.inWide.erase(it);
      queue.push_back({{false, area, id, userOf(area), s.user}, false});
    }
  }

  // Each wide area against every fixture, at the poses Box2D's own contact update is about to
  // see, with the test Box2D uses for sensors (b2TestOverlap), so begins and ends come in the
  // same steps as a fixture's would. Bounds settle most shapes: a shape whose box lies well
  // inside the area's core overlaps it, one whose box is clear of the area's box does not.
  void testWideAreas() {
    constexpr float kMargin = 1e-3f;  // far beyond b2TestOverlap's tolerance
    for (ShapeId areaId : wideAreas) {
      Shape& area = shapes.at(areaId);
      if (!area.enabled) continue;
      b2Body* areaBody = bodies.at(area.body).body;
      const b2Transform& axf = areaBody->GetTransform();
      b2PolygonShape poly;
      fillPolygon(area, poly);
      b2AABB outer;
      poly.ComputeAABB(&outer, axf, 0);
      outer.lowerBound -= b2Vec2(kMargin, kMargin);
      outer.upperBound += b2Vec2(kMargin, kMargin);
      const bool upright = axf.q.s == 0 && axf.q.c > 0;
      const b2Vec2 centre = axf.p + toB2(area.offset);
      const b2Vec2 core(area.half.x - kSkin - kMargin, area.half.y - kSkin - kMargin);
      const bool areaDynamic = areaBody->GetType() == b2_dynamicBody;
      // Newest body first, as Box2D lists its contacts.
      for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        if (b == areaBody) continue;
        const bool pairs = areaDynamic || b->GetType() == b2_dynamicBody;
        const b2Transform& xf = b->GetTransform();
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
          const ShapeId id = idOf(f);
          Shape& s = shapes.at(id);
          bool overlap = false;
          if (pairs) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, xf, 0);
            if (!b2TestOverlap(box, outer))
              overlap = false;
            else if (upright && box.lowerBound.x > centre.x - core.x &&
                     box.upperBound.x < centre.x + core.x && box.lowerBound.y > centre.y - core.y &&
                     box.upperBound.y < centre.y + core.y)
              overlap = true;
            else
              overlap = b2TestOverlap(&poly, 0, f->GetShape(), 0, axf, xf);
          }
          auto it = std::find(s.inWide.begin(), s.inWide.end(), areaId);
          const bool was = it != s.inWide.end();
          if (overlap == was) continue;
          if (overlap)
            s.inWide.push_back(areaId);
          else
            s.inWide.erase(it);
          queue.push_back({{overlap, areaId, id, area.user, s.user}, false});
        }
      }
    }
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

}  // namespace eng
