#pragma once
// Our 2D physics service: bodies, box/circle shapes, trigger and collision events, point queries.
// It knows nothing about game objects; shapes carry an opaque user key that comes back in events.
// Box2D stays behind the .cpp so the rest of the game never includes it.
//
// Rules of thumb for callers (they come from how Box2D 2.4 finds contacts):
// - A pair only reports when at least one of its bodies is Dynamic. Kinematic-kinematic,
//   kinematic-static and static-static pairs never report, so anything with a trigger area should
//   be a Dynamic body holding sensor shapes only, with gravity scale 0 and fixed rotation.
// - Sleeping is off for every body, so a teleport always reports on the next step.
// - A body travels at most kMaxTravelPerStep units in one step; faster velocities are clamped by
//   the solver (and stay clamped). At 60 steps/s that is 120 units/s.
// - Events are queued during step() and handed out by takeEvents(); nothing is called back.
//
// Module physics: may use objects (the bodies and colliders are components, reaching their world
// through the engine's Host); Box2D stays behind this header.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/objects/math.h"

namespace eng {

struct PhysicsMaterial {
  float bounciness = 0;
  float friction = 0.4f;
  constexpr bool operator==(const PhysicsMaterial&) const = default;
};

enum class BodyKind { Dynamic, Kinematic, Static };

// Small handles, -1 = none. A world never hands out the same handle twice.
using BodyId = int;
using ShapeId = int;

// One begin or end per shape pair. a/b follow Box2D's pair order; user = the shape's user key.
struct ContactEvent {
  bool begin = false;
  ShapeId a = -1, b = -1;
  std::uintptr_t userA = 0, userB = 0;
  constexpr bool operator==(const ContactEvent&) const = default;
};

class PhysicsWorld {
 public:
  static constexpr float kMaxTravelPerStep = 2.0f;  // units per step, see above
  static constexpr int kVelocityIterations = 8;
  static constexpr int kPositionIterations = 3;
  // Impacts slower than this (units/s) don't bounce. Box2D's own default of 1 swallows the slow
  // taps of our ball. Contacts that gravity presses shut (a ball on the floor) need more on top so
  // a bouncy body comes to rest instead of hopping forever: g*dt/(1-bounciness), e.g. 0.72 at
  // 60 Hz for 0.75. That part is automatic.
  static constexpr float kDefaultBounceThreshold = 0.1f;

  explicit PhysicsWorld(Vec2 gravity = {0, -9.81f});
  ~PhysicsWorld();
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Bodies start with gravity scale 1, free rotation and zero velocity.
  BodyId createBody(BodyKind kind, Vec2 pos, float angleRad);
  // Destroys its shapes too. Pending events naming those shapes are dropped, including the ends
  // their partners would have seen; the partner gets no end for a destroyed shape.
  void destroyBody(BodyId body);

  // Sizes are exact: Box2D's polygon skin is taken out of the box, so the collision outline, the
  // bounds and the point query all agree with halfExtents. Boxes are never thinner than 0.0125
  // half extent; circles never smaller than 0.005 radius. Solid shapes have density 1.
  // Returns -1 (and says why on stderr) for a dead body or non-finite sizes.
  ShapeId addBox(BodyId body, Vec2 halfExtents, Vec2 offset, bool sensor, std::uintptr_t user,
                 std::optional<PhysicsMaterial> mat = {});
  ShapeId addCircle(BodyId body, float radius, Vec2 offset, bool sensor, std::uintptr_t user,
                    std::optional<PhysicsMaterial> mat = {});
  // A sensor box that covers much of the world (a camera's view). As a plain sensor, Box2D
  // would keep a contact with nearly every body, update each one every step, and its box would
  // widen the tree every other shape searches for pairs. This one stays out of Box2D: each step
  // tests it against every enabled shape at the poses Box2D's own contact update sees, with
  // Box2D's sensor test, so it reports the begins and ends the sensor would, in the same steps
  // (a step's wide-area events come before Box2D's). Two wide areas do not report each other.
  // Point queries, bounds, enabling and removing treat it as a sensor box. Box2D finds the other
  // pairs in an order that follows its tree, so begins of one step may come in another order
  // than they would with the sensor among them.
  ShapeId addWideArea(BodyId body, Vec2 halfExtents, Vec2 offset, std::uintptr_t user);
  // Same as destroying: pending events naming the shape are dropped.
  void removeShape(ShapeId shape);
  // Disabling a shape queues one end per pair it is touching right away; after that it reports
  // nothing and point queries skip it. Enabling it again reports begin on the next step for every
  // pair that overlaps then.
  void setShapeEnabled(ShapeId shape, bool enabled);
  bool shapeEnabled(ShapeId shape) const;
  // nullopt = default material (bounciness 0, friction 0.4). Applies to contacts already touching.
  void setMaterial(ShapeId shape, std::optional<PhysicsMaterial> mat);
  // Resizing in place keeps ongoing contacts: a pair that still overlaps sees no end/begin.
  void resizeBox(ShapeId shape, Vec2 halfExtents, Vec2 offset);
  void resizeCircle(ShapeId shape, float radius, Vec2 offset);

  // Teleport. Velocity is kept. Begin/end for the new spot come on the next step (dt 0 too).
  // A pending movePosition stays pending and starts from the new spot.
  void setTransform(BodyId body, Vec2 pos, float angleRad);
  Vec2 position(BodyId body) const;
  float angle(BodyId body) const;
  void setVelocity(BodyId body, Vec2 v);  // ignored by static bodies
  Vec2 velocity(BodyId body) const;
  void setAngularVelocity(BodyId body, float radPerSec);
  void setGravityScale(BodyId body, float scale);
  void setFixedRotation(BodyId body, bool fixed);
  // Pairs that keep overlapping across the switch see no end/begin; pairs the new kind can no
  // longer report (e.g. both kinematic) get their end on the next step.
  void setKind(BodyId body, BodyKind kind);
  BodyKind kind(BodyId body) const;
  // Drags the body through the next step with dt > 0: it gets the velocity that lands it on target
  // at the end of that step (gravity off for that step, collisions still apply), then its previous
  // velocity back. Further than kMaxTravelPerStep it is teleported there instead. The last call
  // before a step wins. Static bodies refuse.
  void movePosition(BodyId body, Vec2 target);

  // Fixed iteration counts. dt 0 moves nothing but still updates contacts; negative dt is refused.
  void step(float dt);
  // Begin/end events of everything since the last call, in the order they happened.
  std::vector<ContactEvent> takeEvents();

  // The enabled shape containing p, edges included, sensors included. When several do, the one
  // added last wins (the highest handle), so later-spawned things sit "on top". -1 if none.
  ShapeId shapeAtPoint(Vec2 p) const;
  // Tight world AABB of the shape as sized by the caller (no skin), disabled or not.
  Rect shapeBounds(ShapeId shape) const;
  std::uintptr_t shapeUser(ShapeId shape) const;
  BodyId shapeBody(ShapeId shape) const;
  bool isBody(BodyId body) const;
  bool isShape(ShapeId shape) const;
  int bodyCount() const;

  // What the broad phase holds now, for benchmarks and tuning: pairs whose fattened boxes
  // overlap, how many of those really touch, and the tree's shape (quality: total area of its
  // inner boxes over the root's, 1 at best; height: longest path from the root).
  // Pairs and touching include the wide areas' overlaps (wideOverlaps of them).
  struct BroadPhaseStats {
    int pairs = 0, touching = 0, proxies = 0, treeHeight = 0, wideOverlaps = 0;
    float treeQuality = 0;
  };
  BroadPhaseStats broadPhaseStats() const;

  // Base bounce threshold (see kDefaultBounceThreshold); applies to new and touching contacts.
  void setBounceThreshold(float unitsPerSecond);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
