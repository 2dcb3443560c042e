// The matched Box2D world of baselines.h on its own, so it can be built twice: against the
// Box2D the game links in, and against Debian's shared library (plain_box2d_field.cpp).
#include <box2d/box2d.h>

#include <random>
#include <vector>

#include "baselines.h"

namespace baseline {

struct Box2DField::Impl : b2ContactListener {
  struct Mover {
    b2Body* body;
    float speed;  // units per second, leftwards
  };
  b2World world{b2Vec2(0, -9.81f)};
  std::vector<Mover> movers;
  std::mt19937 rng{3};
  std::uniform_real_distribution<float> x{-3.0f, 6.2f}, y{-3.2f, 3.2f};
  long contacts = 0;
  void BeginContact(b2Contact*) override { ++contacts; }
  void EndContact(b2Contact*) override { ++contacts; }

  b2Body* make(float px, float py, const b2Shape& shape) {
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.gravityScale = 0;
    bd.fixedRotation = true;
    bd.allowSleep = false;
    bd.position.Set(px, py);
    b2Body* b = world.CreateBody(&bd);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.isSensor = true;
    fd.density = 1;
    b->CreateFixture(&fd);
    return b;
  }
};

Box2DField::Box2DField(int n) : impl_(new Impl) {
  Impl& w = *impl_;
  w.world.SetContactListener(impl_);
  w.world.SetAllowSleeping(false);
  b2PolygonShape camera, hero;
  camera.SetAsBox(8.2f, 4.8f);                      // the camera's area, 16.4 x 9.6
  hero.SetAsBox(0.4f, 0.95f, b2Vec2(0, -0.2f), 0);  // 0.8 x 1.9, a little below the middle
  w.make(0, 0, camera);
  w.make(-4.2f, -0.3f, hero);
  // Opponents, opponents' shots and coins: trigger radius and speed of each.
  const float kinds[3][2] = {{0.38f, 4.5f}, {0.2f, 5.5f}, {0.18f, 3.5f}};
  for (const auto& k : kinds) {
    b2CircleShape c;
    c.m_radius = k[0];
    for (int i = 0; i < n / 3; ++i) {
      const float px = w.x(w.rng), py = w.y(w.rng);
      w.movers.push_back({w.make(px, py, c), k[1]});
    }
  }
}

Box2DField::~Box2DField() {
  delete impl_;
}

long Box2DField::step() {
  Impl& w = *impl_;
  // Moved by their transform each frame, as the game's objects are, then one step.
  for (Impl::Mover& m : w.movers) {
    b2Vec2 p = m.body->GetPosition();
    p.x -= m.speed / 60;
    if (p.x < -8.4f) p = {w.x(w.rng), w.y(w.rng)};  // left the camera's area: a new one
    m.body->SetTransform(p, 0);
  }
  w.world.Step(1.0f / 60, 8, 3);
  return w.contacts;
}

int Box2DField::pairs() const {
  return impl_->world.GetContactCount();
}
int Box2DField::touching() const {
  int n = 0;
  for (const b2Contact* c = impl_->world.GetContactList(); c; c = c->GetNext())
    if (c->IsTouching()) ++n;
  return n;
}
int Box2DField::bodies() const {
  return impl_->world.GetBodyCount();
}
float Box2DField::treeQuality() const {
  return impl_->world.GetTreeQuality();
}
int Box2DField::treeHeight() const {
  return impl_->world.GetTreeHeight();
}

}  // namespace baseline
