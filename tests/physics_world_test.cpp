#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using eng::BodyId;
using eng::BodyKind;
using eng::ContactEvent;
using eng::PhysicsMaterial;
using eng::PhysicsWorld;
using eng::ShapeId;
using eng::Vec2;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979f;

// Which shape of a pair comes out as a and which as b is not fixed, so both orders count as a
// match.
bool names(const ContactEvent& e, ShapeId x, ShapeId y) {
  return (e.a == x && e.b == y) || (e.a == y && e.b == x);
}

std::string describe(const std::vector<ContactEvent>& events) {
  std::ostringstream out;
  for (const ContactEvent& e : events)
    out << (e.begin ? "begin(" : "end(") << e.a << "," << e.b << ") ";
  return out.str();
}

// Expects exactly one event, for the pair (x, y), carrying both shapes' user keys.
void expectOne(PhysicsWorld& w, const std::vector<ContactEvent>& events, bool begin, ShapeId x,
               ShapeId y) {
  // The assert keeps events[0] below from reading an empty list. It leaves only this helper, so
  // the calling test carries on after a failure.
  ASSERT_EQ(events.size(), 1u) << describe(events);
  EXPECT_EQ(events[0].begin, begin);
  EXPECT_TRUE(names(events[0], x, y)) << describe(events);
  EXPECT_EQ(events[0].userA, w.shapeUser(events[0].a));
  EXPECT_EQ(events[0].userB, w.shapeUser(events[0].b));
}

// The game's objects, set up the way the components will set them up.
enum class Role { Hero, Enemy, Shot, Pickup, Attack, Shield, Camera, Ball, Wall };

// There is no default case, which lets the compiler warn when a Role is added without a name. The
// return after the switch covers values outside the enum.
const char* roleName(Role r) {
  switch (r) {
    case Role::Hero:
      return "hero";
    case Role::Enemy:
      return "enemy";
    case Role::Shot:
      return "shot";
    case Role::Pickup:
      return "pickup";
    case Role::Attack:
      return "attack";
    case Role::Shield:
      return "shield";
    case Role::Camera:
      return "camera";
    case Role::Ball:
      return "ball";
    case Role::Wall:
      return "wall";
  }
  return "?";
}

struct Thing {
  Role role;
  // -1 is what the world returns for a body or shape it could not create, so an unfilled Thing
  // holds no valid handle.
  BodyId body = -1;
  ShapeId shape = -1;
  bool byVelocity = false;  // otherwise moved by setTransform every step
  bool still = false;       // never moved (static wall)
};

// The body is dynamic although it never falls or turns, because Box2D pairs two bodies only if at
// least one is dynamic. With gravity scale 0 it stays where a test puts it, even in a world that
// has gravity.
BodyId triggerBody(PhysicsWorld& w, Vec2 pos) {
  BodyId b = w.createBody(BodyKind::Dynamic, pos, 0);
  w.setGravityScale(b, 0);
  w.setFixedRotation(b, true);
  return b;
}

// Box sizes are half extents, so the hero's {0.4, 0.6} is 0.8 wide and 1.2 high. The user value is
// the key that comes back in contact events and from shapeUser().
Thing make(PhysicsWorld& w, Role role, Vec2 pos, std::uintptr_t user) {
  Thing t{role};
  switch (role) {
    case Role::Hero:
      t.body = triggerBody(w, pos);
      t.shape = w.addBox(t.body, {0.4f, 0.6f}, {0, 0}, true, user);
      break;
    case Role::Enemy:
      t.body = triggerBody(w, pos);
      // The box sits 0.1 above the body's origin, so it spans y -0.4 to 0.6 when the body is at 0.
      t.shape = w.addBox(t.body, {0.5f, 0.5f}, {0, 0.1f}, true, user);
      break;
    case Role::Shot:
      t.body = triggerBody(w, pos);
      t.shape = w.addCircle(t.body, 0.15f, {0, 0}, true, user);
      t.byVelocity = true;
      break;
    case Role::Pickup:
      t.body = triggerBody(w, pos);
      t.shape = w.addCircle(t.body, 0.3f, {0, 0}, true, user);
      break;
    case Role::Attack:
      t.body = triggerBody(w, pos);
      // The offset pushes the box forward: with a half width of 0.8 around x 0.4 it reaches from
      // -0.4 to 1.2.
      t.shape = w.addBox(t.body, {0.8f, 0.3f}, {0.4f, 0}, true, user);
      break;
    case Role::Shield:
      t.body = triggerBody(w, pos);
      t.shape = w.addCircle(t.body, 0.9f, {0, 0}, true, user);
      break;
    case Role::Camera:
      t.body = triggerBody(w, pos);
      t.shape = w.addBox(t.body, {6.5f, 3.5f}, {0, 0}, true, user);
      break;
    case Role::Ball:
      // Made without triggerBody() because the ball is solid and free to turn. Only the pull of
      // gravity is switched off.
      t.body = w.createBody(BodyKind::Dynamic, pos, 0);
      w.setGravityScale(t.body, 0);
      t.shape = w.addCircle(t.body, 0.3f, {0, 0}, false, user, PhysicsMaterial{0.75f, 0.4f});
      t.byVelocity = true;
      break;
    case Role::Wall:
      t.body = w.createBody(BodyKind::Static, pos, 0);
      t.shape = w.addBox(t.body, {0.25f, 4.0f}, {0, 0}, false, user);
      t.still = true;
      break;
  }
  return t;
}

struct PairCase {
  Role still;  // stays put (teleported in place every step unless it is a wall)
  Role mover;  // sweeps through it along x
};

// gtest finds this overload through the argument's namespace and prints the pair by name instead
// of as raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) {
  *os << roleName(c.still) << " vs " << roleName(c.mover);
}

class PhysicsWorldPairs : public testing::TestWithParam<PairCase> {};

TEST_P(PhysicsWorldPairs, SweepReportsOneBeginThenOneEnd) {
  const PairCase c = GetParam();
  PhysicsWorld w;
  Thing a = make(w, c.still, {0, 0}, 101);
  Thing b = make(w, c.mover, {-10, 0}, 202);
  if (b.byVelocity) w.setVelocity(b.body, {20, 0});

  std::vector<ContactEvent> events;
  float x = -10;
  // At 20 units a second a step covers a third of a unit, so 60 steps carry the mover from -10 to
  // about 10. The narrowest pair, wall and shot, is 0.8 wide together, so a teleported mover
  // cannot jump over the overlap.
  for (int i = 0; i < 60 && x < 10; ++i) {
    // Teleporting the resting body between y 0 and 0.01 each step must not break a running overlap
    // into an extra end and begin.
    if (!a.still && !a.byVelocity) w.setTransform(a.body, {0, (i % 2) * 0.01f}, 0);
    if (!b.byVelocity) {
      x += 20 * kDt;
      w.setTransform(b.body, {x, 0}, 0);
    }
    w.step(kDt);
    if (b.byVelocity) x = w.position(b.body).x;
    if (i % 7 == 0) {  // take now and then: order must hold across windows too
      auto got = w.takeEvents();
      events.insert(events.end(), got.begin(), got.end());
    }
  }
  // Collects what came in after the last take inside the loop, which happens only on each seventh
  // step.
  auto rest = w.takeEvents();
  events.insert(events.end(), rest.begin(), rest.end());

  // Even the widest pair, camera 6.5 plus enemy 0.5, has parted by x 7, so a mover beyond 9 must
  // have produced its end. Being stopped would show here first.
  EXPECT_GT(w.position(b.body).x, 9.0f) << "the mover was held up";
  ASSERT_EQ(events.size(), 2u) << describe(events);
  EXPECT_TRUE(events[0].begin);
  EXPECT_FALSE(events[1].begin);
  for (const ContactEvent& e : events) {
    EXPECT_TRUE(names(e, a.shape, b.shape)) << describe(events);
    // The keys must follow their shapes, whichever of the two the event lists first.
    EXPECT_EQ(e.userA, e.a == a.shape ? 101u : 202u);
    EXPECT_EQ(e.userB, e.b == a.shape ? 101u : 202u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldGame, PhysicsWorldPairs,
    testing::Values(PairCase{Role::Hero, Role::Enemy}, PairCase{Role::Enemy, Role::Hero},
                    PairCase{Role::Hero, Role::Shot}, PairCase{Role::Enemy, Role::Shot},
                    PairCase{Role::Hero, Role::Pickup}, PairCase{Role::Pickup, Role::Hero},
                    PairCase{Role::Enemy, Role::Attack}, PairCase{Role::Attack, Role::Enemy},
                    PairCase{Role::Shield, Role::Shot}, PairCase{Role::Shield, Role::Enemy},
                    PairCase{Role::Camera, Role::Enemy}, PairCase{Role::Camera, Role::Shot},
                    PairCase{Role::Camera, Role::Pickup}, PairCase{Role::Hero, Role::Camera},
                    PairCase{Role::Wall, Role::Shot}, PairCase{Role::Wall, Role::Hero},
                    PairCase{Role::Wall, Role::Enemy}, PairCase{Role::Hero, Role::Ball},
                    PairCase{Role::Enemy, Role::Ball}, PairCase{Role::Ball, Role::Hero},
                    PairCase{Role::Camera, Role::Ball}, PairCase{Role::Shield, Role::Ball}),
    [](const testing::TestParamInfo<PairCase>& info) {
      // gtest needs a distinct name for each case. Joining the roles in order gives "hero_enemy"
      // and "enemy_hero" for the two directions of one pair.
      return std::string(roleName(info.param.still)) + "_" + roleName(info.param.mover);
    });

// Placed overlapping, held still, teleported out, teleported back in on a dt 0 step.
struct TeleportCase {
  const char* name;
  Role a, b;
};

void PrintTo(const TeleportCase& c, std::ostream* os) {
  *os << c.name;
}

class PhysicsWorldTeleport : public testing::TestWithParam<TeleportCase> {};

TEST_P(PhysicsWorldTeleport, IntoAndOutOfOverlap) {
  const TeleportCase c = GetParam();
  PhysicsWorld w;
  Thing a = make(w, c.a, {0, 0}, 1);
  Thing b = make(w, c.b, {0.2f, 0}, 2);

  w.step(kDt);
  expectOne(w, w.takeEvents(), true, a.shape, b.shape);  // overlapping from creation

  // Small teleports from x 0.2 to 0.24 stay inside the overlap, so the pair carries on without a
  // new event.
  for (int i = 0; i < 5; ++i) {
    w.setTransform(b.body, {0.2f + 0.01f * i, 0}, 0);
    w.step(kDt);
  }
  EXPECT_TRUE(w.takeEvents().empty());

  w.setTransform(b.body, {30, 0}, 0);
  w.step(kDt);
  expectOne(w, w.takeEvents(), false, a.shape, b.shape);
  // An end is reported once. A further step with the bodies still apart adds nothing.
  w.step(kDt);
  EXPECT_TRUE(w.takeEvents().empty());

  w.setTransform(b.body, {0.1f, 0}, 0);
  // With dt 0 nothing may move by itself, yet the step still has to pick up the teleport and
  // report the new overlap.
  w.step(0);
  EXPECT_EQ(w.position(b.body), Vec2(0.1f, 0));
  expectOne(w, w.takeEvents(), true, a.shape, b.shape);
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorldGame, PhysicsWorldTeleport,
                         testing::Values(TeleportCase{"SensorSensor", Role::Hero, Role::Enemy},
                                         TeleportCase{"SensorSolidBall", Role::Ball, Role::Pickup},
                                         TeleportCase{"SensorStatic", Role::Wall, Role::Hero}),
                         [](const testing::TestParamInfo<TeleportCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PhysicsWorldEvents, ReportsEachShapePairOfOneBody) {
  PhysicsWorld w;
  BodyId hero = triggerBody(w, {0, 0});
  ShapeId torso = w.addBox(hero, {0.4f, 0.6f}, {0, 0}, true, 11);
  // The circle spans x 0.7 to 1.7 and the torso ends at 0.4, so the two parts of the hero leave a
  // gap that the enemy bridges.
  ShapeId swing = w.addCircle(hero, 0.5f, {1.2f, 0}, true, 12);
  Thing enemy = make(w, Role::Enemy, {0.85f, 0}, 20);  // x 0.35..1.35 touches both

  w.step(kDt);
  auto events = w.takeEvents();
  ASSERT_EQ(events.size(), 2u) << describe(events);
  int torsoHits = 0, swingHits = 0;
  for (const ContactEvent& e : events) {
    EXPECT_TRUE(e.begin);
    // names() returns a bool, which adds 0 or 1. Counting this way leaves the order of the two
    // events open.
    torsoHits += names(e, torso, enemy.shape);
    swingHits += names(e, swing, enemy.shape);
    EXPECT_EQ(e.userA, w.shapeUser(e.a));
    EXPECT_EQ(e.userB, w.shapeUser(e.b));
  }
  EXPECT_EQ(torsoHits, 1);
  EXPECT_EQ(swingHits, 1);

  w.setTransform(enemy.body, {-0.5f, 0}, 0);  // x -1..0: torso only
  w.step(kDt);
  // The torso still overlaps the enemy, so only the swing's pair may end. Events belong to shape
  // pairs, not to body pairs.
  expectOne(w, w.takeEvents(), false, swing, enemy.shape);
}

// Bodies left alone long enough to fall asleep in a stock Box2D world must still report.
TEST(PhysicsWorldEvents, TeleportAfterLongRestStillReports) {
  PhysicsWorld w;
  Thing wall = make(w, Role::Wall, {0, 0}, 1);
  Thing pickup = make(w, Role::Pickup, {5, 0}, 2);
  Thing hero = make(w, Role::Hero, {-5, 0}, 3);
  // Three seconds, well beyond the half second of rest after which stock Box2D puts a body to
  // sleep.
  for (int i = 0; i < 180; ++i) w.step(kDt);
  ASSERT_TRUE(w.takeEvents().empty());

  w.setTransform(hero.body, {0, 0}, 0);
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, wall.shape, hero.shape);

  for (int i = 0; i < 180; ++i) w.step(kDt);
  // By now the hero lies on the wall at x 0, so a pickup placed at 0.2 reaches both in one step.
  w.setTransform(pickup.body, {0.2f, 0}, 0);
  w.step(kDt);
  auto events = w.takeEvents();
  ASSERT_EQ(events.size(), 2u) << describe(events);  // pickup meets wall and hero
  for (const ContactEvent& e : events) EXPECT_TRUE(e.begin);
}

TEST(PhysicsWorldEvents, DestroyedBodyLeavesNoEvents) {
  PhysicsWorld w;
  Thing hero = make(w, Role::Hero, {0, 0}, 1);
  Thing enemy = make(w, Role::Enemy, {0.3f, 0}, 2);
  Thing shot = make(w, Role::Shot, {10, 0}, 3);
  Thing shield = make(w, Role::Shield, {10, 0}, 4);
  w.step(kDt);  // two begins pending
  // Destroying a body also drops events still waiting for its shapes, so a caller never receives a
  // handle that is already dead from that queue.
  w.destroyBody(enemy.body);
  expectOne(w, w.takeEvents(), true, shot.shape, shield.shape);  // only the live pair is left
  EXPECT_EQ(w.bodyCount(), 3);
  EXPECT_FALSE(w.isShape(enemy.shape));

  // Begin already handed out: destroying reports no end either.
  w.destroyBody(shot.body);
  w.step(kDt);
  // Code that tracks overlaps by begin and end must therefore clear its own record when it
  // destroys a body, as no end will arrive.
  EXPECT_TRUE(w.takeEvents().empty());

  // Pending ends of a removed shape go too, and the body's other shape keeps reporting.
  ShapeId extra = w.addCircle(hero.body, 0.2f, {0, 0}, true, 9);
  w.step(kDt);
  EXPECT_TRUE(w.takeEvents().empty());  // hero is far from the shield
  w.setTransform(hero.body, {10, 0}, 0);
  w.step(kDt);
  // The hero now has two shapes inside the shield, and each makes a pair of its own.
  ASSERT_EQ(w.takeEvents().size(), 2u);
  w.setTransform(hero.body, {0, 0}, 0);
  w.step(kDt);  // two ends pending
  // Only the removed shape's pending end disappears. The hero's box keeps its end, although both
  // belong to one body.
  w.removeShape(extra);
  expectOne(w, w.takeEvents(), false, hero.shape, shield.shape);

  // Handles are never handed out again.
  BodyId again = w.createBody(BodyKind::Dynamic, {0, 0}, 0);
  ShapeId againShape = w.addBox(again, {1, 1}, {0, 0}, true, 5);
  // The shield has the highest body handle so far, and the new one must lie above it although two
  // bodies are gone. An old handle therefore fails isBody() and can't name a different body.
  EXPECT_GT(again, shield.body);
  EXPECT_GT(againShape, extra);
  EXPECT_FALSE(w.isBody(enemy.body));
}

TEST(PhysicsWorldEvents, DisabledShapeReportsNothingUntilEnabled) {
  PhysicsWorld w;
  Thing hero = make(w, Role::Hero, {0, 0}, 1);
  Thing pickup = make(w, Role::Pickup, {0.2f, 0}, 2);
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, hero.shape, pickup.shape);

  w.setShapeEnabled(pickup.shape, false);
  EXPECT_FALSE(w.shapeEnabled(pickup.shape));
  // Switching a shape off queues the end at once, with no step in between, unlike a teleport.
  expectOne(w, w.takeEvents(), false, hero.shape, pickup.shape);  // ends right away
  // Leaves, enters, leaves and enters again. The last stop at 0.2 overlaps the hero, so the pair
  // is ready to begin when the shape is switched back on.
  for (float x : {30.0f, 0.1f, 30.0f, 0.2f}) {
    w.setTransform(pickup.body, {x, 0}, 0);
    w.step(kDt);
  }
  EXPECT_TRUE(w.takeEvents().empty());
  EXPECT_EQ(w.shapeAtPoint({0.45f, 0}), -1);         // inside the pickup only
  EXPECT_EQ(w.shapeAtPoint({0.2f, 0}), hero.shape);  // the later pickup would win here

  w.setShapeEnabled(pickup.shape, true);
  // Enabling alone is not enough: the begin for a shape that already overlaps comes from the next
  // step.
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, hero.shape, pickup.shape);
}

TEST(PhysicsWorldEvents, KindSwitchKeepsOngoingPairs) {
  PhysicsWorld w;
  Thing hero = make(w, Role::Hero, {0, 0}, 1);
  Thing enemy = make(w, Role::Enemy, {0.3f, 0}, 2);
  w.step(kDt);
  ASSERT_EQ(w.takeEvents().size(), 1u);

  // Box2D throws away a body's contacts when its type changes. The world must hide that, or an
  // overlap that never stopped would be reported as an end and a new begin.
  w.setKind(hero.body, BodyKind::Kinematic);
  EXPECT_EQ(w.kind(hero.body), BodyKind::Kinematic);
  EXPECT_TRUE(w.takeEvents().empty());  // nothing settled until the step
  w.step(kDt);
  EXPECT_TRUE(w.takeEvents().empty()) << "kinematic vs dynamic still overlaps";

  // Both kinematic: Box2D no longer reports the pair, so it ends.
  w.setKind(enemy.body, BodyKind::Kinematic);
  w.step(kDt);
  expectOne(w, w.takeEvents(), false, hero.shape, enemy.shape);
  // One dynamic body is enough for Box2D to see the pair again, so the unchanged overlap counts as
  // a new begin.
  w.setKind(enemy.body, BodyKind::Dynamic);
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, hero.shape, enemy.shape);
}

TEST(PhysicsWorldEvents, ResizeKeepsOrEndsOverlap) {
  PhysicsWorld w;
  Thing hero = make(w, Role::Hero, {0, 0}, 1);         // x -0.4..0.4
  Thing shield = make(w, Role::Shield, {1.2f, 0}, 2);  // circle 0.9: reaches x 0.3
  w.step(kDt);
  ASSERT_EQ(w.takeEvents().size(), 1u);

  // The hero's edge moves from 0.4 to 0.6 while the shield reaches in to 0.3. The overlap only
  // grows, so the resize must not show as an end and a begin.
  w.resizeBox(hero.shape, {0.6f, 0.6f}, {0, 0});
  w.step(kDt);
  EXPECT_TRUE(w.takeEvents().empty());

  w.resizeCircle(shield.shape, 0.5f, {0, 0});  // reaches x 0.7, hero to 0.6
  w.step(kDt);
  expectOne(w, w.takeEvents(), false, hero.shape, shield.shape);

  // The size stays the same and only the offset changes: the centre moves to x 1.0, so the circle
  // reaches 0.5, inside the hero's edge at 0.6.
  w.resizeCircle(shield.shape, 0.5f, {-0.2f, 0});
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, hero.shape, shield.shape);

  // A static wall far off grown until it reaches the hero: static bodies are never re-synced by
  // the step itself.
  Thing wall = make(w, Role::Wall, {0, 10}, 3);
  w.step(kDt);
  // At half height 4 the wall spans y 6 to 14. At 9.5 its lower end comes down to 0.5, just below
  // the hero's top at 0.6.
  w.resizeBox(wall.shape, {0.25f, 9.5f}, {0, 0});
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, hero.shape, wall.shape);
}

// Box2D's polygon skin would make these boxes touch across a gap of 0.012.
TEST(PhysicsWorldGeometry, SensorOverlapUsesExactSizes) {
  PhysicsWorld w;
  Thing hero = make(w, Role::Hero, {0, 0}, 1);         // right edge 0.4
  Thing enemy = make(w, Role::Enemy, {0.912f, 0}, 2);  // left edge 0.412
  w.step(kDt);
  EXPECT_TRUE(w.takeEvents().empty());
  w.setTransform(enemy.body, {0.895f, 0}, 0);  // left edge 0.395
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, hero.shape, enemy.shape);
}

TEST(PhysicsWorldGeometry, SolidBoxRestsFlushOnFloor) {
  PhysicsWorld w;
  BodyId floor = w.createBody(BodyKind::Static, {0, -0.5f}, 0);
  w.addBox(floor, {5, 0.5f}, {0, 0}, false, 1);  // top at y 0
  BodyId crate = w.createBody(BodyKind::Dynamic, {0, 0.6f}, 0);
  w.addBox(crate, {0.5f, 0.5f}, {0, 0}, false, 2);
  for (int i = 0; i < 120; ++i) w.step(kDt);
  // Flush means the crate's centre is exactly its half height above the floor. The tolerance of
  // 0.008 is smaller than the 0.02 that two polygon skins add up to, so a visible gap would fail.
  EXPECT_NEAR(w.position(crate).y, 0.5f, 0.008f);
}

TEST(PhysicsWorldGeometry, BoundsAreExact) {
  PhysicsWorld w;
  BodyId b = w.createBody(BodyKind::Static, {1, 1}, 0);
  ShapeId box = w.addBox(b, {0.5f, 0.25f}, {0, 0}, false, 1);
  // The rectangle starts at the lowest x and y and holds full sizes, so half extents of 0.5 and
  // 0.25 around (1, 1) give (0.5, 0.75) to (1.5, 1.25).
  eng::Rect r = w.shapeBounds(box);
  EXPECT_FLOAT_EQ(r.x, 0.5f);
  EXPECT_FLOAT_EQ(r.y, 0.75f);
  EXPECT_FLOAT_EQ(r.x + r.w, 1.5f);
  EXPECT_FLOAT_EQ(r.y + r.h, 1.25f);

  BodyId d = triggerBody(w, {2, 3});
  ShapeId ring = w.addCircle(d, 0.3f, {0, 1}, true, 2);
  r = w.shapeBounds(ring);
  EXPECT_FLOAT_EQ(r.x, 1.7f);
  EXPECT_FLOAT_EQ(r.y, 3.7f);
  EXPECT_FLOAT_EQ(r.w, 0.6f);
  EXPECT_FLOAT_EQ(r.h, 0.6f);

  // Offset box on a body turned a quarter: the offset turns with it.
  ShapeId side = w.addBox(d, {0.5f, 0.25f}, {1, 0}, true, 3);
  // Fixed rotation stops the simulation from turning the body, but setTransform still can. The
  // offset (1, 0) becomes (0, 1) and the half extents swap, giving x -0.25 to 0.25 and y 0.5 to
  // 1.5.
  w.setTransform(d, {0, 0}, kPi / 2);
  r = w.shapeBounds(side);
  EXPECT_NEAR(r.x, -0.25f, 1e-5f);
  EXPECT_NEAR(r.y, 0.5f, 1e-5f);
  EXPECT_NEAR(r.w, 0.5f, 1e-5f);
  EXPECT_NEAR(r.h, 1.0f, 1e-5f);

  // The resize replaces the offset as well as the size. The body stands at (1, 1), so the box is
  // now centred on (2, 1), and its bounds are current without a step.
  w.resizeBox(box, {0.1f, 2}, {1, 0});
  r = w.shapeBounds(box);
  EXPECT_NEAR(r.x, 1.9f, 1e-6f);
  EXPECT_NEAR(r.y, -1.0f, 1e-6f);
  EXPECT_NEAR(r.w, 0.2f, 1e-6f);
  EXPECT_NEAR(r.h, 4.0f, 1e-6f);
}

TEST(PhysicsWorldGeometry, PointQuery) {
  PhysicsWorld w;
  BodyId s = w.createBody(BodyKind::Static, {1, 1}, 0);
  ShapeId box = w.addBox(s, {0.5f, 0.25f}, {0, 0}, false, 1);
  BodyId c = triggerBody(w, {4, 0});
  ShapeId circle = w.addCircle(c, 0.5f, {0.5f, 0}, true, 2);  // centre (4.5, 0)
  BodyId r = w.createBody(BodyKind::Kinematic, {-3, 0}, kPi / 2);
  ShapeId turned = w.addBox(r, {1, 0.2f}, {0, 0}, true, 3);  // x -3.2..-2.8, y -1..1
  BodyId stack = triggerBody(w, {10, 0});
  ShapeId under = w.addBox(stack, {2, 2}, {0, 0}, true, 4);
  // Lies wholly inside the larger box. Where both contain the point, the shape added later is the
  // answer.
  ShapeId over = w.addBox(stack, {0.3f, 0.3f}, {0, 0}, true, 5);
  BodyId off = triggerBody(w, {20, 0});
  ShapeId hidden = w.addCircle(off, 1, {0, 0}, true, 6);
  w.setShapeEnabled(hidden, false);

  struct Case {
    Vec2 p;
    ShapeId want;
  };
  // Points on an edge or corner count as inside, such as (1.5, 1.25). The point (4.9, 0.4) is
  // inside the circle's bounding square but 0.57 from its centre, so it misses, and (-2.5, 0)
  // would hit the turned box only if its rotation were ignored.
  const Case cases[] = {
      {{1, 1}, box},      {{1.5f, 1.25f}, box}, {{0.5f, 0.75f}, box},
      {{1.51f, 1}, -1},   {{1, 1.26f}, -1},     {{4.5f, 0.5f}, circle},
      {{4, 0}, circle},   {{3.99f, 0}, -1},     {{4.85f, 0.35f}, circle},
      {{4.9f, 0.4f}, -1}, {{-3, 0.9f}, turned}, {{-2.5f, 0}, -1},
      {{10, 0}, over},    {{11.5f, 0}, under},  {{20, 0}, -1},
      {{50, 50}, -1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(w.shapeAtPoint(k.p), k.want) << "at (" << k.p.x << ", " << k.p.y << ")";

  w.setShapeEnabled(hidden, true);
  EXPECT_EQ(w.shapeAtPoint({20, 0}), hidden);
  w.setTransform(c, {0, -5}, 0);  // queries follow teleports without a step
  EXPECT_EQ(w.shapeAtPoint({0.5f, -5}), circle);
  EXPECT_EQ(w.shapeAtPoint({4.5f, 0}), -1);
}

TEST(PhysicsWorldMotion, VelocityMovesAndIsCappedPerStep) {
  PhysicsWorld w;
  BodyId shot = triggerBody(w, {0, 1});
  w.addCircle(shot, 0.15f, {0, 0}, true, 1);
  w.setVelocity(shot, {20, 0});
  for (int i = 0; i < 60; ++i) w.step(kDt);
  EXPECT_NEAR(w.position(shot).x, 20.0f, 1e-3f);
  // The world has gravity, so an unchanged y shows that the gravity scale of 0 from triggerBody()
  // takes effect.
  EXPECT_FLOAT_EQ(w.position(shot).y, 1.0f);
  EXPECT_EQ(w.velocity(shot), Vec2(20, 0));

  // A step of length zero must leave the position alone even though the body still has its
  // velocity.
  w.step(0);
  EXPECT_NEAR(w.position(shot).x, 20.0f, 1e-3f);

  // The documented cap: 300 units/s would be 5 units a step; it travels 2 and stays at 120/s.
  w.setTransform(shot, {0, 0}, 0);
  w.setVelocity(shot, {300, 0});
  w.step(kDt);
  EXPECT_NEAR(w.position(shot).x, PhysicsWorld::kMaxTravelPerStep, 1e-4f);
  EXPECT_NEAR(w.velocity(shot).x, PhysicsWorld::kMaxTravelPerStep / kDt, 1e-2f);
}

// One drag by movePosition(). The spin and the shape offset matter together: a spinning body turns
// about its centre of mass, so its origin circles unless the move allows for that.
struct MoveCase {
  const char* name;
  BodyKind kind;
  Vec2 shapeOffset;  // off-centre solid shape puts the centre of mass away from the origin
  float spin;
  Vec2 delta;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class PhysicsWorldMove : public testing::TestWithParam<MoveCase> {};

TEST_P(PhysicsWorldMove, ArrivesThenKeepsItsOwnVelocity) {
  const MoveCase c = GetParam();
  PhysicsWorld w;  // gravity on: the drag must not sag
  BodyId b = w.createBody(c.kind, {1, 1}, 0.3f);
  w.addBox(b, {0.2f, 0.2f}, c.shapeOffset, false, 1);
  w.setVelocity(b, {1, 0.5f});
  w.setAngularVelocity(b, c.spin);
  const Vec2 target = Vec2(1, 1) + c.delta;

  w.movePosition(b, target);
  w.step(0);  // a dt 0 step carries nothing: the move waits
  EXPECT_EQ(w.position(b), Vec2(1, 1));
  w.step(kDt);
  // The position is that of the body's origin, and it must arrive within one step. FarTarget
  // covers about 6.3 units, more than the 2 units that a plain velocity may travel per step, so
  // the cap must not apply to a drag.
  EXPECT_NEAR(w.position(b).x, target.x, 1e-4f);
  EXPECT_NEAR(w.position(b).y, target.y, 1e-4f);
  // The speed needed to reach the target must not stay on the body afterwards. For the dynamic
  // cases, an unchanged y velocity also shows that gravity added nothing during the drag.
  EXPECT_NEAR(w.velocity(b).x, 1.0f, 1e-5f);
  EXPECT_NEAR(w.velocity(b).y, 0.5f, 1e-5f);

  // Left out for the spinning case, whose origin would not follow a straight line. Only x is
  // compared, since gravity pulls on y again once the move is done.
  if (c.spin == 0) {  // no move queued: its own velocity carries it
    w.step(kDt);
    EXPECT_NEAR(w.position(b).x, target.x + kDt, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldDrag, PhysicsWorldMove,
    testing::Values(MoveCase{"Kinematic", BodyKind::Kinematic, {0, 0}, 0, {0.5f, -0.3f}},
                    MoveCase{"Dynamic", BodyKind::Dynamic, {0, 0}, 0, {0.5f, -0.3f}},
                    MoveCase{
                        "DynamicSpinningOffCentre", BodyKind::Dynamic, {1, 0}, 3, {-0.4f, 0.6f}},
                    MoveCase{"FarTarget", BodyKind::Dynamic, {0, 0}, 0, {6, -2}}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A drag into a wall stops at the wall. (A bouncy ball dragged in this fast bounces off it
// within the same step.)
TEST(PhysicsWorldMotion, DragStopsAtAWall) {
  PhysicsWorld w;
  Thing wall = make(w, Role::Wall, {1.25f, 0}, 1);  // face at x 1
  BodyId ball = w.createBody(BodyKind::Dynamic, {0, 0}, 0);
  w.addCircle(ball, 0.3f, {0, 0}, false, 2);
  w.movePosition(ball, {1, 0});
  w.step(kDt);
  // With a radius of 0.3 and the wall's face at 1, the ball touches at x 0.7. The two limits allow
  // a little overlap or a small gap around that point.
  EXPECT_LT(w.position(ball).x, 0.71f);
  EXPECT_GT(w.position(ball).x, 0.65f);
  // The ball had no velocity of its own, so nothing may be left over from the drag or from
  // gravity.
  EXPECT_EQ(w.velocity(ball), Vec2(0, 0));
  (void)wall;
}

TEST(PhysicsWorldMotion, MoveOnStaticIsRefused) {
  PhysicsWorld w;
  BodyId s = w.createBody(BodyKind::Static, {0, 0}, 0);
  testing::internal::CaptureStderr();
  w.movePosition(s, {1, 0});
  // The step shows that the refused call left no move waiting to be carried out.
  w.step(kDt);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("static"), std::string::npos) << err;
  EXPECT_EQ(w.position(s), Vec2(0, 0));
}

// The ball against the screen edge and other bodies.
struct BounceCase {
  const char* name;
  float speed;
  std::optional<PhysicsMaterial> created, later;  // later: set with setMaterial before the throw
  // Needed because an empty "later" is itself a request, namely to go back to no material. Without
  // the flag it could not be told from a case that makes no change.
  bool touchLater;
  float wantRatio;  // outgoing / incoming speed
};

void PrintTo(const BounceCase& c, std::ostream* os) {
  *os << c.name;
}

class PhysicsWorldBounce : public testing::TestWithParam<BounceCase> {};

TEST_P(PhysicsWorldBounce, AgainstStaticWall) {
  const BounceCase c = GetParam();
  PhysicsWorld w;
  Thing wall = make(w, Role::Wall, {2, 0}, 1);                  // face at x 1.75
  BodyId ball = w.createBody(BodyKind::Dynamic, {1.3f, 0}, 0);  // 0.15 short of the wall
  w.setGravityScale(ball, 0);
  ShapeId shape = w.addCircle(ball, 0.3f, {0, 0}, false, 2, c.created);
  w.step(kDt);  // close enough that Box2D already holds a contact for the pair
  // Box2D stores the mixed bounciness in the contact when the contact is made, so a new material
  // must also reach contacts that already exist.
  if (c.touchLater) w.setMaterial(shape, c.later);
  w.setVelocity(ball, {c.speed, 0});
  for (int i = 0; i < 240; ++i) w.step(kDt);
  // The tolerance is 5 percent of the speed plus 0.01. The slow case is the telling one: 0.6 lies
  // below the 1 unit a second under which stock Box2D swallows a bounce, yet it must still come
  // back at about 0.45.
  EXPECT_NEAR(w.velocity(ball).x, -c.speed * c.wantRatio, c.speed * 0.05f + 0.01f);
  // Bounced back, or at least never into the wall (contact at x 1.45).
  EXPECT_LT(w.position(ball).x, c.wantRatio > 0 ? 1.3f : 1.46f);
  (void)wall;
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsWorldBall, PhysicsWorldBounce,
    testing::Values(BounceCase{"Fast", 20, PhysicsMaterial{0.75f, 0.4f}, {}, false, 0.75f},
                    BounceCase{"Slow", 0.6f, PhysicsMaterial{0.75f, 0.4f}, {}, false, 0.75f},
                    BounceCase{"NoBounciness", 5, std::nullopt, {}, false, 0},
                    BounceCase{"MaterialSetLater", 5, std::nullopt, PhysicsMaterial{0.75f, 0.4f},
                               true, 0.75f},
                    BounceCase{"MaterialResetToDefault", 5, PhysicsMaterial{0.75f, 0.4f},
                               std::nullopt, true, 0}),
    [](const testing::TestParamInfo<BounceCase>& info) { return std::string(info.param.name); });

TEST(PhysicsWorldBounceDrop, DroppedBallBouncesOffFloor) {
  PhysicsWorld w;
  BodyId floor = w.createBody(BodyKind::Static, {0, -0.5f}, 0);
  w.addBox(floor, {5, 0.5f}, {0, 0}, false, 1);
  BodyId ball = w.createBody(BodyKind::Dynamic, {0, 2}, 0);
  w.addCircle(ball, 0.3f, {0, 0}, false, 2, PhysicsMaterial{0.75f, 0.4f});
  float before = 0, after = 0;
  for (int i = 0; i < 120 && after <= 0; ++i) {
    // Read before the step, because afterwards the bounce has already replaced the falling speed.
    // The loop stops at the first upward velocity, so these two values enclose the impact.
    float vy = w.velocity(ball).y;
    w.step(kDt);
    if (w.velocity(ball).y > 0) {
      before = vy;
      after = w.velocity(ball).y;
    }
  }
  // If the ball never bounced, "before" is still 0, and stopping here avoids a division by zero
  // below.
  ASSERT_LT(before, -5.0f);
  EXPECT_NEAR(after / -before, 0.75f, 0.06f);
  // Later it comes to rest instead of hopping on the floor forever.
  for (int i = 0; i < 600; ++i) w.step(kDt);
  // Throws away the events of the bounces, so the second that follows shows whether a resting
  // contact stays quiet instead of ending and beginning again.
  w.takeEvents();
  for (int i = 0; i < 60; ++i) w.step(kDt);
  EXPECT_TRUE(w.takeEvents().empty());
  EXPECT_NEAR(w.position(ball).y, 0.3f, 0.01f);
  EXPECT_LT(std::abs(w.velocity(ball).y), 0.01f);
}

TEST(PhysicsWorldBounceDrop, BallPassesMomentumToABall) {
  PhysicsWorld w(Vec2{0, 0});
  Thing a = make(w, Role::Ball, {0, 0}, 1);
  Thing b = make(w, Role::Ball, {2, 0}, 2);
  w.setVelocity(a.body, {6, 0});
  for (int i = 0; i < 60; ++i) w.step(kDt);
  // Equal masses, bounciness 0.75: 6 splits into 0.75 and 5.25.
  EXPECT_NEAR(w.velocity(a.body).x, 0.75f, 0.2f);
  EXPECT_NEAR(w.velocity(b.body).x, 5.25f, 0.2f);
}

TEST(PhysicsWorldInput, BadInputSaysWhatAndCarriesOn) {
  PhysicsWorld w;
  BodyId b = triggerBody(w, {0, 0});
  ShapeId circle = w.addCircle(b, 0.5f, {0, 0}, true, 7);

  testing::internal::CaptureStderr();
  // Each call from here to the flat box is wrong in one way and must write exactly one line, which
  // makes the 14 counted below. Adding or removing a call changes that number.
  EXPECT_EQ(w.addBox(99, {1, 1}, {0, 0}, true, 1), -1);
  EXPECT_EQ(w.addCircle(b, NAN, {0, 0}, true, 1), -1);
  EXPECT_EQ(w.createBody(BodyKind::Dynamic, {INFINITY, 0}, 0), -1);
  w.setTransform(b, {NAN, 0}, 0);
  w.setVelocity(b, {0, INFINITY});
  w.step(-1);
  w.step(NAN);
  w.resizeBox(circle, {1, 1}, {0, 0});
  w.removeShape(-1);
  w.destroyBody(42);
  EXPECT_EQ(w.shapeUser(1234), 0u);
  EXPECT_EQ(w.position(-1), Vec2());
  EXPECT_EQ(w.shapeBody(-1), -1);
  ShapeId flat = w.addBox(b, {0, 1}, {0, 0}, true, 8);  // grown to the thinnest box, still usable
  std::string err = testing::internal::GetCapturedStderr();

  int lines = 0;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    ++lines;
    // rfind with position 0 matches only at the start of the line, so this tests for the prefix.
    EXPECT_EQ(line.rfind("physics: ", 0), 0u) << line;
  }
  EXPECT_EQ(lines, 14) << err;
  // The refused transform and velocity must leave the earlier values whole, with no NaN or
  // infinity stored in part.
  EXPECT_EQ(w.position(b), Vec2(0, 0));
  EXPECT_EQ(w.velocity(b), Vec2(0, 0));
  EXPECT_EQ(w.bodyCount(), 1);
  ASSERT_NE(flat, -1);
  EXPECT_GT(w.shapeBounds(flat).w, 0.0f);
  // Only the zero side is widened. The other keeps its half extent of 1 and so measures 2 in full.
  EXPECT_FLOAT_EQ(w.shapeBounds(flat).h, 2.0f);
}

}  // namespace

// A wide area must report exactly what the same sensor box reports as a Box2D fixture, step by
// step. Two worlds play one script: the camera-sized area is a fixture in one and a wide area in
// the other; things of every shape and kind spawn, drift and jump across its edges (some landing
// right on them), turn, change kind and size, switch off and on and go away, while the area
// itself shakes, grows and switches off.
namespace wide {

struct Twin {
  PhysicsWorld w;
  BodyId area = -1;
  ShapeId areaShape = -1;
  std::vector<BodyId> bodies;
  std::vector<ShapeId> shapes;
  std::vector<bool> circles;
};

// Each step's events as (begin, smaller user, larger user), sorted: the two worlds need not
// agree on the order within a step, only on what happened in it.
std::vector<std::tuple<bool, std::uintptr_t, std::uintptr_t>> settled(PhysicsWorld& w) {
  std::vector<std::tuple<bool, std::uintptr_t, std::uintptr_t>> out;
  for (const ContactEvent& e : w.takeEvents())
    out.emplace_back(e.begin, std::min(e.userA, e.userB), std::max(e.userA, e.userB));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace wide

TEST(PhysicsWorldWideArea, ReportsWhatTheSameSensorFixtureReports) {
  constexpr Vec2 kHalf{8.2f, 4.8f};
  constexpr std::uintptr_t kAreaUser = 1000;
  wide::Twin twins[2];
  for (int t = 0; t < 2; ++t) {
    wide::Twin& z = twins[t];
    z.area = triggerBody(z.w, {0, 0});
    z.areaShape = t == 0 ? z.w.addBox(z.area, kHalf, {0, 0}, true, kAreaUser)
                         : z.w.addWideArea(z.area, kHalf, {0, 0}, kAreaUser);
  }
  unsigned seed = 12345;
  auto rnd = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  auto uni = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rnd(10001)) / 10000;
  };
  long events = 0, wideEvents = 0;
  for (int step = 0; step < 3000; ++step) {
    // Decide once, apply to both worlds.
    const int what = rnd(100);
    const int pick = twins[0].bodies.empty() ? -1 : rnd(static_cast<int>(twins[0].bodies.size()));
    const bool circle = rnd(2) == 0;
    const float size = uni(0.05f, 1.5f);
    const int kind = rnd(10);
    // On an edge, just inside or just outside it, or anywhere around the area.
    const float edgeX = (rnd(2) ? 1 : -1) * (kHalf.x + (circle ? size : size * 0.5f));
    const Vec2 spot = rnd(3) == 0 ? Vec2{edgeX + uni(-0.002f, 0.002f), uni(-5.5f, 5.5f)}
                                  : Vec2{uni(-11, 11), uni(-7, 7)};
    const float angle = rnd(4) == 0 ? uni(0, kPi) : 0.0f;
    const Vec2 vel{uni(-9, 9), uni(-3, 3)};
    const Vec2 shake{uni(-0.1f, 0.1f), uni(-0.1f, 0.1f)};
    for (wide::Twin& z : twins) {
      PhysicsWorld& w = z.w;
      if (what < 12 || z.bodies.empty()) {
        const BodyKind k =
            kind < 7 ? BodyKind::Dynamic : (kind < 9 ? BodyKind::Kinematic : BodyKind::Static);
        BodyId b = w.createBody(k, spot, angle);
        if (k == BodyKind::Dynamic) w.setGravityScale(b, 0);
        const auto user = static_cast<std::uintptr_t>(z.bodies.size() + 1);
        const bool sensor = kind != 6;
        z.shapes.push_back(circle
                               ? w.addCircle(b, size, {0, 0}, sensor, user)
                               : w.addBox(b, {size * 0.5f, size * 0.3f}, {0.1f, 0}, sensor, user));
        z.bodies.push_back(b);
        z.circles.push_back(circle);
        if (kind < 4) w.setVelocity(b, vel);
      } else if (pick >= 0 && w.isBody(z.bodies[pick])) {
        const BodyId b = z.bodies[pick];
        const ShapeId s = z.shapes[pick];
        if (what < 55)
          w.setTransform(b, spot, angle);
        else if (what < 65)
          w.setVelocity(b, vel);
        else if (what < 72 && w.isShape(s))
          w.setShapeEnabled(s, !w.shapeEnabled(s));
        else if (what < 78)
          w.setKind(b, kind < 5 ? BodyKind::Dynamic : BodyKind::Kinematic);
        else if (what < 82)
          w.destroyBody(b);
        else if (what < 85 && w.isShape(s))
          w.removeShape(s);
        else if (what < 88 && w.isShape(s) && z.circles[pick])
          w.resizeCircle(s, size, {0, 0});
        else if (what < 88 && w.isShape(s))
          w.resizeBox(s, {size, size * 0.5f}, {0, 0});
      }
      if (what >= 88 && what < 96) w.setTransform(z.area, shake, 0);  // the shake
      if (what == 96) w.setShapeEnabled(z.areaShape, !w.shapeEnabled(z.areaShape));
      if (what == 97) w.resizeBox(z.areaShape, {kHalf.x + shake.x, kHalf.y}, {0, 0});
      if (what == 99)  // a kinematic area pairs with dynamic bodies only
        w.setKind(z.area,
                  w.kind(z.area) == BodyKind::Dynamic ? BodyKind::Kinematic : BodyKind::Dynamic);
      w.step(what == 98 ? 0.0f : kDt);
    }
    const auto a = wide::settled(twins[0].w), b = wide::settled(twins[1].w);
    ASSERT_EQ(a, b) << "step " << step;
    events += static_cast<long>(a.size());
    for (const auto& e : a)
      if (std::get<2>(e) == kAreaUser) ++wideEvents;
  }
  // The script really crossed the area's edges, many times.
  EXPECT_GT(wideEvents, 300);
  EXPECT_GT(events, wideEvents);
  // Point queries find the area where no later shape covers the point, in both worlds.
  for (const Vec2 p : {Vec2{0, 0}, Vec2{8.1f, 4.7f}, Vec2{-8.25f, 0}, Vec2{3, -20}}) {
    const ShapeId x = twins[0].w.shapeAtPoint(p), y = twins[1].w.shapeAtPoint(p);
    EXPECT_EQ(x < 0 ? 0 : twins[0].w.shapeUser(x), y < 0 ? 0 : twins[1].w.shapeUser(y));
  }
}

TEST(PhysicsWorldWideArea, RemovedAreaLeavesNoEventsAndStaysOutOfQueries) {
  PhysicsWorld w;
  BodyId cam = triggerBody(w, {0, 0});
  ShapeId area = w.addWideArea(cam, {8.2f, 4.8f}, {0, 0}, 7);
  Thing enemy = make(w, Role::Enemy, {2, 0}, 1);
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, area, enemy.shape);
  EXPECT_EQ(w.broadPhaseStats().wideOverlaps, 1);
  EXPECT_EQ(w.shapeAtPoint({-5, 3}), area);

  w.setShapeEnabled(enemy.shape, false);
  expectOne(w, w.takeEvents(), false, area, enemy.shape);  // ends right away, like a fixture
  w.setShapeEnabled(enemy.shape, true);
  w.step(kDt);
  expectOne(w, w.takeEvents(), true, area, enemy.shape);

  w.setTransform(enemy.body, {20, 0}, 0);  // gone, and the area with it before the step
  w.removeShape(area);
  w.step(kDt);
  EXPECT_TRUE(w.takeEvents().empty());
  EXPECT_EQ(w.shapeAtPoint({-5, 3}), -1);
  EXPECT_EQ(w.broadPhaseStats().wideOverlaps, 0);
}
