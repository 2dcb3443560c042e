/*
 * Turns calls that name bodies and shapes by handle into edits of the Box2D world kept in Impl. A
 * call looks its handle up, refuses numbers that are not finite, and then changes the stored
 * record, the Box2D object or both. The record holds the size, offset and material as asked for,
 * so a shape without a fixture can be edited and built later. Box2D reports the pairs that an edit
 * breaks straight into Impl's event queue, so the order of the steps inside an edit decides which
 * ends callers get to see.
 */
#include "engine/physics/physics_world.h"

#include "engine/physics/physics_world_internal.h"

namespace eng {

// --- world --------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Vec2 gravity) {
  if (!finite(gravity)) {
    complain("gravity (%g, %g) is not finite, using zero", gravity.x, gravity.y);
    gravity = {0, 0};
  }
  impl_ = std::make_unique<Impl>(gravity);
}

// These are defined here because unique_ptr needs the full Impl to destroy it. A move hands over
// the pointer only, so Impl stays at its address and remains a valid contact listener for its
// b2World. The world moved from has no Impl left and takes no further calls except assignment or
// destruction.
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

// The check comes before the counter moves, so a refused body uses up no handle.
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
  // Stored one higher, so body 0 holds 1 and 0 stays free to mean no handle. Fixtures do the same,
  // and idOf takes the 1 off again.
  bd.userData.pointer = static_cast<std::uintptr_t>(id) + 1;
  w.bodies[id].body = w.world.CreateBody(&bd);
  return id;
}

// The shape records must outlive DestroyBody, because EndContact runs inside it and looks up their
// user keys. b->shapes is needed until the last loop, so the body's own record goes last.
void PhysicsWorld::destroyBody(BodyId body) {
  Impl& w = *impl_;
  Impl::Body* b = w.findBody(body, "destroyBody");
  if (!b) return;
  w.world.DestroyBody(b->body);  // queues ends for its touching pairs, dropped just below
  for (ShapeId id : b->shapes)
    if (w.shapes.at(id).wide) w.forgetWideArea(id);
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
  // Kept as given; attach sanitizes it each time it builds a fixture.
  s.mat = mat;
  return impl_->add(body, s, "addBox");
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
  // A circle has no skin to take off, so this radius goes to Box2D unchanged.
  s.radius = std::max(radius, kMinRadius);
  s.offset = offset;
  s.sensor = sensor;
  s.user = user;
  s.mat = mat;
  return impl_->add(body, s, "addCircle");
}

ShapeId PhysicsWorld::addWideArea(BodyId body, Vec2 halfExtents, Vec2 offset, std::uintptr_t user) {
  if (!finite(halfExtents) || !finite(offset)) {
    complain("addWideArea: half extents (%g, %g) / offset (%g, %g) not finite", halfExtents.x,
             halfExtents.y, offset.x, offset.y);
    return -1;
  }
  if (halfExtents.x <= 0 || halfExtents.y <= 0)
    complain("addWideArea: half extents (%g, %g) must be > 0, using at least %g", halfExtents.x,
             halfExtents.y, kMinBoxHalf);
  Impl::Shape s;
  s.box = true;
  s.half = {std::max(halfExtents.x, kMinBoxHalf), std::max(halfExtents.y, kMinBoxHalf)};
  s.offset = offset;
  s.sensor = true;
  s.wide = true;
  s.user = user;
  const ShapeId id = impl_->add(body, s, "addWideArea");
  // Only a handle that add accepted may be listed, because testWideAreas looks each one up with
  // shapes.at, which throws for an unknown one.
  if (id >= 0) impl_->wideAreas.push_back(id);
  return id;
}

// Destroying the fixture queues ends for its touching pairs, so the events are dropped after that
// and not before. s points into the map and is dead after the last line.
void PhysicsWorld::removeShape(ShapeId shape) {
  Impl& w = *impl_;
  Impl::Shape* s = w.findShape(shape, "removeShape");
  if (!s) return;
  Impl::Body& b = w.bodies.at(s->body);
  if (s->fixture) b.body->DestroyFixture(s->fixture);
  if (s->wide) w.forgetWideArea(shape);
  w.dropEventsNaming({shape});
  std::erase(b.shapes, shape);
  w.shapes.erase(shape);
}

// An enabled shape that is not a wide area has a fixture and a disabled one has none. Returning
// early when nothing changes keeps that true: a second enable would make a second fixture, and a
// second disable would go through a null pointer.
void PhysicsWorld::setShapeEnabled(ShapeId shape, bool enabled) {
  Impl& w = *impl_;
  Impl::Shape* s = w.findShape(shape, "setShapeEnabled");
  if (!s || s->enabled == enabled) return;
  s->enabled = enabled;
  if (s->wide) {
    // Begins come from the next step's test; ends now, as for a fixture.
    if (!enabled) w.emptyWideArea(shape);
  } else if (enabled) {
    // Builds a new fixture from the record, so a size or material set while the shape was disabled
    // takes effect here.
    w.attach(shape, *s);
  } else {
    // testWideAreas walks fixtures only, so once this one is gone it could not report the ends;
    // they are queued here.
    w.leaveWideAreas(shape, *s);
    // Taking the fixture out of Box2D ends its pairs now and keeps it out of every query.
    s->fixture->GetBody()->DestroyFixture(s->fixture);
    s->fixture = nullptr;
  }
}

bool PhysicsWorld::shapeEnabled(ShapeId shape) const {
  const Impl::Shape* s = impl_->findShape(shape, "shapeEnabled");
  return s && s->enabled;
}

// The record is updated first, so a disabled shape gets the new material when attach next runs.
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
    // The list holds the contacts of the whole body, including those of its other shapes.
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
  // Stored even when there is no fixture. A wide area's next test reads the new size from here,
  // and a disabled shape uses it once enabled.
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
  // An unknown body gives (0, 0), the same as a body at the origin; isBody tells them apart.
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
  // When this setting changes, Box2D also sets the angular velocity to zero, so a spin has to be
  // set afterwards.
  if (b) b->body->SetFixedRotation(fixed);
}

// While rebuilding is set, EndContact marks its ends as provisional, and BeginContact removes such
// an end if the same pair touches again. Overlaps with wide areas are not touched here; the next
// testWideAreas checks the new kind and queues an end if neither body is dynamic.
void PhysicsWorld::setKind(BodyId body, BodyKind kind) {
  Impl& w = *impl_;
  Impl::Body* b = w.findBody(body, "setKind");
  if (!b || b->body->GetType() == toB2(kind)) return;
  // Box2D drops every contact of the body here; the ends it reports are provisional.
  w.rebuilding = true;
  b->body->SetType(toB2(kind));
  w.rebuilding = false;
  // Has the next step look for pairs from its start, so that the begins arrive in time to cancel
  // the provisional ends.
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
  // A target already set means the body is already in moves, so it is listed once. Calls with (1,
  // 0) and then (3, 0) leave one entry and the target (3, 0).
  if (!b->moveTarget) w.moves.push_back(body);
  b->moveTarget = target;
}

}  // namespace eng
