// The physics service's step, its contact events and its queries.
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_internal.h"

namespace eng {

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
  // Box2D's contact update, the first thing its step does after finding new pairs, sees the
  // bodies where they are now; so do the wide areas.
  w.testWideAreas();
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
  for (ShapeId id : impl_->wideAreas) {
    const Impl::Shape& s = impl_->shapes.at(id);
    if (id > q.best && s.enabled && impl_->contains(s, q.p)) q.best = id;
  }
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
  // A wide area's overlaps count as the pairs and touching contacts they stand for.
  for (const auto& [id, s] : impl_->shapes) {
    const int n = static_cast<int>(s.inWide.size());
    st.pairs += n;
    st.touching += n;
    st.wideOverlaps += n;
  }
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
