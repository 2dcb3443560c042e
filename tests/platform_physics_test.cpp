// Trigger areas through the component layer, built the way the play scene builds its objects:
// every pair of object kinds that meets in a run reports enter and leave on both sides, with
// the other's tag and name; removal during delivery never reaches a dead object; the point query.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/physics/physics2d.h"
#include "test_engines.h"

using namespace eng;

namespace {

using Log = std::vector<std::string>;

// Writes "enter <other tag> <other name>" / "exit ..." into a shared log, prefixed by its own name.
struct Recorder : Component {
  Log* log;
  std::function<void(Collider2D&)> onEnter;
  explicit Recorder(Log* l) : log(l) {}
  void onTriggerEnter2D(Collider2D& o) override {
    log->push_back(obj().name + " enter " + o.gameObject()->tag + " " + o.gameObject()->name);
    if (onEnter) onEnter(o);
  }
  void onTriggerExit2D(Collider2D& o) override {
    log->push_back(obj().name + " exit " + o.gameObject()->tag + " " + o.gameObject()->name);
  }
};

enum class Kind { Hero, Enemy, Shot, Pickup, Attack, Beam, Shield, CameraArea, KinematicArea };

// How each kind moves in a run: by its transform, or (projectiles) by its body's velocity.
bool movesByVelocity(Kind k) {
  return k == Kind::Attack || k == Kind::KinematicArea;
}

class PlatformPhysics : public testing_engines::EmptySceneTest {
 protected:
  // The object that moves, found under the returned root (the shield and beam ride on a parent).
  struct Made {
    GameObject* root;
    GameObject* sensor;
  };
  Made make(Kind k, const std::string& name, Vec3 at) {
    GameObject* o = sc().create(name);
    o->localPosition = at;
    GameObject* sensor = o;
    auto body = [](GameObject* g, BodyKind kind = BodyKind::Dynamic) {
      auto* rb = g->addComponent<Rigidbody2D>();
      rb->bodyType = kind;
      rb->gravityScale = 0;
      rb->freezeRotation = true;
    };
    switch (k) {
      case Kind::Hero:
        o->tag = "Player";
        o->addComponent<BoxCollider2D>(Vec2{1.0f, 1.4f});
        body(o);
        break;
      case Kind::Enemy:
        o->tag = "enemy";
        o->addComponent<CircleCollider2D>(0.5f);
        break;
      case Kind::Shot:
        o->tag = "enemy";
        o->addComponent<CircleCollider2D>(0.2f);
        break;
      case Kind::Pickup:
        o->tag = "gold";
        o->addComponent<CircleCollider2D>(0.18f);
        break;
      case Kind::Attack:
        o->tag = "bulletskill";
        o->addComponent<BoxCollider2D>(Vec2{0.8f, 0.4f});
        body(o);
        break;
      case Kind::Beam: {
        // A hand holding a long box that reaches right of it.
        o->name = name + "Hand";
        sensor = sc().create(name, o);
        sensor->tag = "Untagged";
        auto* box = sensor->addComponent<BoxCollider2D>(Vec2{4, 0.5f});
        box->offset = {2, 0};
        break;
      }
      case Kind::Shield: {
        o->name = name + "Hero";
        o->tag = "Player";
        sensor = sc().create(name, o);
        sensor->tag = "shield";
        sensor->addComponent<CircleCollider2D>(0.9f);
        break;
      }
      case Kind::CameraArea:
        o->tag = "MainCamera";
        o->addComponent<Camera>();
        o->addComponent<BoxCollider2D>(Vec2{13.8f, 8.2f});
        break;
      case Kind::KinematicArea:
        o->tag = "kinematic";
        o->addComponent<BoxCollider2D>(Vec2{0.6f, 0.6f});
        body(o, BodyKind::Kinematic);
        break;
    }
    sensor->addComponent<Recorder>(&log);
    return {o, sensor};
  }

  // Carries `m` to x over some frames the way its kind moves.
  void moveTo(Kind k, Made m, float x) {
    if (movesByVelocity(k)) {
      auto* rb = m.root->getComponent<Rigidbody2D>();
      float dir = x > m.root->position().x ? 1.0f : -1.0f;
      rb->setVelocity({dir * 12, 0});
      for (int i = 0; i < 240 && (m.root->position().x - x) * dir < 0; ++i) frames(1);
      rb->setVelocity({0, 0});
      frames(1);
      return;
    }
    for (int i = 0; i < 240 && std::fabs(m.root->position().x - x) > 1e-4f; ++i) {
      Vec3 p = m.root->position();
      float step = std::clamp(x - p.x, -0.2f, 0.2f);
      m.root->setPosition({p.x + step, p.y, p.z});
      frames(1);
    }
    frames(1);
  }

  Log only(const std::string& prefix) const {
    Log out;
    for (auto& l : log)
      if (l.rfind(prefix + " ", 0) == 0) out.push_back(l);
    return out;
  }

  Log log;
};

struct PairCase {
  const char* what;
  Kind still, mover;
};

// Every pair that meets in a run, the first standing, the second moving onto it and away again.
const PairCase kPairs[] = {
    {"hero meets enemy", Kind::Hero, Kind::Enemy},
    {"enemy meets hero", Kind::Enemy, Kind::Hero},
    {"hero meets shot", Kind::Hero, Kind::Shot},
    {"hero meets gold", Kind::Hero, Kind::Pickup},
    {"gold meets hero", Kind::Pickup, Kind::Hero},
    {"attack meets enemy", Kind::Enemy, Kind::Attack},
    {"attack meets shot", Kind::Shot, Kind::Attack},
    {"beam sweeps enemy", Kind::Enemy, Kind::Beam},
    {"shield meets enemy", Kind::Enemy, Kind::Shield},
    {"shield meets shot", Kind::Shot, Kind::Shield},
    {"enemy crosses camera", Kind::CameraArea, Kind::Enemy},
    {"shot crosses camera", Kind::CameraArea, Kind::Shot},
    {"gold crosses camera", Kind::CameraArea, Kind::Pickup},
    {"attack crosses camera", Kind::CameraArea, Kind::Attack},
    {"hero inside moving camera", Kind::Hero, Kind::CameraArea},
    {"kinematic bodies meet", Kind::KinematicArea, Kind::KinematicArea},
};

const char* tagOf(Kind k) {
  switch (k) {
    case Kind::Hero:
      return "Player";
    case Kind::Enemy:
    case Kind::Shot:
      return "enemy";
    case Kind::Pickup:
      return "gold";
    case Kind::Attack:
      return "bulletskill";
    case Kind::Beam:
      return "Untagged";
    case Kind::Shield:
      return "shield";
    case Kind::CameraArea:
      return "MainCamera";
    case Kind::KinematicArea:
      return "kinematic";
  }
  return "";
}

TEST_F(PlatformPhysics, EveryPairOfKindsReportsEnterAndLeaveOnBothSides) {
  for (const PairCase& pc : kPairs) {
    SCOPED_TRACE(pc.what);
    engine->loadSceneNow("empty");
    log.clear();
    // The camera area is wide: start the mover well outside it.
    const float far = pc.still == Kind::CameraArea || pc.mover == Kind::CameraArea ? 20.0f : 5.0f;
    Made a = make(pc.still, "A", {0, 0, 0});
    Made b = make(pc.mover, "B", {far, 0, 0});
    frames(2);
    ASSERT_TRUE(log.empty()) << log.front();
    // The beam's box reaches right of its hand, so the hand stops left of its target.
    const float onto = pc.mover == Kind::Beam ? -2.0f : 0.0f;
    moveTo(pc.mover, b, onto);
    const std::string tagA = tagOf(pc.still), tagB = tagOf(pc.mover);
    EXPECT_EQ(only("A"), (Log{"A enter " + tagB + " B"}));
    EXPECT_EQ(only("B"), (Log{"B enter " + tagA + " A"}));
    log.clear();
    moveTo(pc.mover, b, -far);
    EXPECT_EQ(only("A"), (Log{"A exit " + tagB + " B"}));
    EXPECT_EQ(only("B"), (Log{"B exit " + tagA + " A"}));
    (void)a;
  }
}

TEST_F(PlatformPhysics, ContactsFollowTheParentOfAChildArea) {
  // The shield rides on the hero; the hero's own box and the shield see each other once.
  Made shield = make(Kind::Shield, "Deffence", {0, 0, 0});
  shield.root->addComponent<BoxCollider2D>(Vec2{1, 1.4f});
  make(Kind::Enemy, "E", {3, 2, 0});
  frames(2);
  EXPECT_EQ(only("Deffence"), (Log{"Deffence enter Player DeffenceHero"}));
  log.clear();
  moveTo(Kind::Shield, shield, 3);  // under the enemy, but 2 below it: out of reach
  EXPECT_TRUE(only("Deffence").empty());
  shield.root->setPosition({3, 1.2f, 0});
  frames(1);
  EXPECT_EQ(only("Deffence"), (Log{"Deffence enter enemy E"}));
}

TEST_F(PlatformPhysics, ObjectRemovedDuringDeliveryIsNeverCalled) {
  // An attack overlapping two enemies at once; its first hit removes the other enemy at once.
  Made attack = make(Kind::Attack, "Atk", {5, 0, 0});
  Made e1 = make(Kind::Enemy, "E1", {0, 0.1f, 0});
  Made e2 = make(Kind::Enemy, "E2", {0, -0.1f, 0});
  auto* rec = attack.sensor->getComponent<Recorder>();
  Ref<GameObject> w1(e1.root), w2(e2.root);
  frames(1);
  log.clear();  // the two enemies overlap each other; that is not what this is about
  rec->onEnter = [&](Collider2D& other) {
    GameObject* victim = other.gameObject() == w1.get() ? w2.get() : w1.get();
    if (victim) sc().destroyImmediate(victim);
  };
  attack.root->setPosition({0, 0, 0});
  frames(1);
  // Exactly one enemy met the attack; the removed one heard nothing and was never named.
  ASSERT_EQ(only("Atk").size(), 1u);
  EXPECT_EQ(w1.get() == nullptr, w2.get() != nullptr);
  const std::string survivor = w1 ? "E1" : "E2", removed = w1 ? "E2" : "E1";
  EXPECT_TRUE(only(removed).empty());
  EXPECT_EQ(only(survivor), (Log{survivor + " enter bulletskill Atk"}));
  frames(3);
  EXPECT_EQ(only("Atk").size(), 1u);
}

TEST_F(PlatformPhysics, SelfRemovalStopsTheRestOfItsHandlersAndThePartner) {
  Made hero = make(Kind::Hero, "H", {5, 0, 0});
  Made gold = make(Kind::Pickup, "G", {0, 0, 0});
  // The pickup removes itself on its first handler; a second handler on it must not run.
  auto* first = gold.sensor->getComponent<Recorder>();
  first->onEnter = [&](Collider2D&) { sc().destroyImmediate(gold.root); };
  Log second;
  gold.root->addComponent<Recorder>(&second);
  frames(1);
  hero.root->setPosition({0, 0, 0});
  frames(3);
  // Either the pickup heard first (and the hero never hears of a dead pickup), or the hero did.
  EXPECT_EQ(only("G"), (Log{"G enter Player H"}));
  EXPECT_TRUE(second.empty());
  Log h = only("H");
  EXPECT_TRUE(h.empty() || h == (Log{"H enter gold G"}));
}

TEST_F(PlatformPhysics, DeferredRemovalStillDeliversThisFrameThenGoesQuietly) {
  // The hero takes the coin: its handler asks for removal at the end of the frame. The coin still
  // hears this contact (as both sides of a contact do), and nobody hears of it afterwards.
  Made hero = make(Kind::Hero, "H", {5, 0, 0});
  Made gold = make(Kind::Pickup, "G", {0, 0, 0});
  hero.root->getComponent<Recorder>()->onEnter = [&](Collider2D& o) {
    sc().destroy(o.gameObject());
  };
  Ref<GameObject> coin(gold.root);
  frames(1);
  hero.root->setPosition({0, 0, 0});
  frames(1);
  EXPECT_FALSE(coin);
  EXPECT_EQ(only("H"), (Log{"H enter gold G"}));
  EXPECT_EQ(only("G"), (Log{"G enter Player H"}));
  log.clear();
  moveTo(Kind::Hero, hero, 5);
  EXPECT_TRUE(log.empty());
}

TEST_F(PlatformPhysics, DeactivatedAreaGoesQuietAndReportsAgainWhenBack) {
  Made hero = make(Kind::Hero, "H", {0, 0, 0});
  Made enemy = make(Kind::Enemy, "E", {0, 0, 0});
  frames(1);
  EXPECT_EQ(only("H"), (Log{"H enter enemy E"}));
  log.clear();
  enemy.root->setActive(false);
  frames(3);
  EXPECT_TRUE(log.empty());
  enemy.root->setActive(true);
  frames(1);
  EXPECT_EQ(only("H"), (Log{"H enter enemy E"}));
  (void)hero;
}

TEST_F(PlatformPhysics, PointQueryFindsTheTopmostColliderWhereItIsNow) {
  Made low = make(Kind::Enemy, "Low", {0, 0, 0});
  Made high = make(Kind::Pickup, "High", {0.1f, 0, 0});
  make(Kind::Hero, "Away", {4, 0, 0});
  frames(1);
  auto at = [&](Vec2 p) {
    Collider2D* c = engine->physics().overlapPoint(p);
    return c ? c->gameObject()->name : std::string("-");
  };
  EXPECT_EQ(at({0.05f, 0}), "High");  // added later: on top
  EXPECT_EQ(at({-0.4f, 0}), "Low");
  EXPECT_EQ(at({-0.5f, 0}), "Low");  // the edge counts
  EXPECT_EQ(at({2, 2}), "-");
  EXPECT_EQ(at({4.5f, 0.69f}), "Away");  // a box, just inside its corner
  EXPECT_EQ(at({4.51f, 0}), "-");
  // Moved by its transform this very frame, before any step: found where it is now.
  low.root->setPosition({-3, 0, 0});
  EXPECT_EQ(at({-3.2f, 0}), "Low");
  EXPECT_EQ(at({-0.4f, 0}), "-");
  // Inactive objects are not found.
  high.root->setActive(false);
  EXPECT_EQ(at({0.1f, 0}), "-");
}

TEST_F(PlatformPhysics, BodyFieldsWrittenAfterEnablingTakeEffect) {
  // Created at run time (not inside a template): the body is already enabled when the fields
  // are written, as game code writes them. Its only collider is a trigger, and it still falls.
  GameObject* o = sc().create("Falling");
  o->addComponent<BoxCollider2D>(Vec2{1, 1});
  auto* rb = o->addComponent<Rigidbody2D>();
  rb->gravityScale = 0;
  rb->freezeRotation = true;
  frames(30);
  EXPECT_FLOAT_EQ(o->position().y, 0);
  rb->gravityScale = 1;
  frames(30);
  EXPECT_LT(o->position().y, -0.5f);
  rb->bodyType = BodyKind::Kinematic;
  rb->setVelocity({0, 0});
  float y = o->position().y;
  frames(10);
  EXPECT_FLOAT_EQ(o->position().y, y);
}

TEST_F(PlatformPhysics, AnAreaPlacedAtNoNumberDisturbsNobodyElse) {
  // Game code that puts an area at a position that is not a number gets no body for it (the
  // physics says so on stderr); neither it nor its removal may touch the others' bodies.
  testing::internal::CaptureStderr();
  Made gone = make(Kind::Enemy, "Gone", {-3, 2, 0});
  Made bad = make(Kind::Enemy, "Bad", {std::nanf(""), 0, 0});
  Made hero = make(Kind::Hero, "H", {0, 0, 0});
  GameObject* faller = sc().create("Falling");
  faller->localPosition = {5, 0, 0};
  faller->addComponent<BoxCollider2D>(Vec2{0.5f, 0.5f});
  faller->addComponent<Rigidbody2D>();
  Made gold = make(Kind::Pickup, "G", {3, -4, 0});
  frames(1);
  sc().destroyImmediate(gone.root);  // removed before it in the order, the same frame
  frames(1);
  sc().destroyImmediate(bad.root);
  float y = faller->position().y;
  frames(10);
  EXPECT_LT(faller->position().y, y - 0.05f) << "the falling body stopped";
  gold.root->setPosition({3, 0, 0});
  log.clear();
  moveTo(Kind::Hero, hero, 3);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(only("G"), (Log{"G enter Player H"}));
}

TEST_F(PlatformPhysics, BodySwitchedOffAndOnIsFollowedWhileOthersComeAndGo) {
  // Objects made and removed around it (removed ones in the middle of the order too) must not
  // make a body's switches land on someone else's body.
  std::vector<GameObject*> others;
  auto other = [&](float x) {
    GameObject* g = sc().create("Other");
    g->localPosition = {x, 5, 0};
    g->addComponent<CircleCollider2D>(0.2f);
    others.push_back(g);
  };
  other(-4);
  other(-3);
  GameObject* o = sc().create("Falling");
  o->addComponent<BoxCollider2D>(Vec2{1, 1});
  other(3);
  frames(1);
  // A body added after the collider: it falls.
  auto* rb = o->addComponent<Rigidbody2D>();
  sc().destroyImmediate(others[1]);
  frames(20);
  const float fell = o->position().y;
  EXPECT_LT(fell, -0.1f);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool falls;
  };
  const Step steps[] = {
      {"body off", [&] { rb->setEnabled(false); }, false},
      {"another removed while off", [&] { sc().destroyImmediate(others[0]); }, false},
      {"body on", [&] { rb->setEnabled(true); }, true},
      {"one added and one removed", [&] { other(4), sc().destroyImmediate(others[2]); }, true},
      {"body off again", [&] { rb->setEnabled(false); }, false},
  };
  for (const Step& st : steps) {
    st.act();
    const float y = o->position().y;
    frames(10);
    if (st.falls)
      EXPECT_LT(o->position().y, y - 0.05f) << st.what;
    else
      EXPECT_FLOAT_EQ(o->position().y, y) << st.what;
  }
  EXPECT_FLOAT_EQ(others[3]->position().y, 5);  // no body of its own: it stays
}

TEST_F(PlatformPhysics, BoundsFollowTransformAndScale) {
  Made hero = make(Kind::Hero, "H", {1, 2, 0});
  hero.root->localScale = {2, 0.5f, 1};
  auto* box = hero.root->getComponent<BoxCollider2D>();
  Rect b = box->bounds();
  EXPECT_FLOAT_EQ(b.x, 0);
  EXPECT_FLOAT_EQ(b.y, 1.65f);
  EXPECT_FLOAT_EQ(b.w, 2);
  EXPECT_FLOAT_EQ(b.h, 0.7f);
}

}  // namespace
