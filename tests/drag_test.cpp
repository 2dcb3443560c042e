// The drag helpers, driven with the harness's touch commands as a player's fingers would.
#include "presentation/drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/harness.h"
#include "engine/objects/camera.h"
#include "engine/physics/physics2d.h"
#include "presentation/drag_drop.h"
#include "presentation/drag_script.h"
#include "presentation/dragging_script.h"
#include "state/world.h"

namespace {

using eng::Vec3;
using game::Drag;
using game::DragDrop;
using game::DraggingScript;
using game::DragScript;

// World point to the harness's screen pixels (camera at the origin, 100 px per unit).
std::string px(float wx, float wy) {
  // Both axes grow the same way in pixels as in world units, so y is not flipped: world (1.2, 0.9)
  // becomes pixel 760, 450. The tests' moves rely on this when they expect a toy to go down as wy
  // falls.
  return std::to_string(640 + 100 * wx) + " " + std::to_string(360 + 100 * wy);
}

// Sits at z = -10, so a toy at z = 0 is 10 units away; the DraggingScript test checks that very
// number as dist.
void camera(eng::Scene& s) {
  auto* cam = s.create("Main Camera");
  cam->tag = "MainCamera";
  cam->localPosition = {0, 0, -10};
  cam->addComponent<eng::Camera>();
}

// The tag is what the cases vary: the collider makes the object pickable, while the scripts look
// for "TouchController" before they move it.
eng::GameObject* box3d(eng::Scene& s, const std::string& name, Vec3 pos, const std::string& tag) {
  auto* o = s.create(name);
  o->tag = tag;
  o->localPosition = pos;
  o->addComponent<eng::BoxCollider3D>();
  return o;
}

// Each test drives a whole harness without rendering. SetUp may be called again inside a test: it
// replaces the harness, so any pointer taken from the old scene must not be used afterwards.
struct DragFixture : ::testing::Test {
  std::unique_ptr<app::Harness> h;
  void SetUp() override {
    auto cfg = app::Harness::testConfig();
    cfg.render = false;
    h = std::make_unique<app::Harness>(cfg);
    // Cleared by hand, so the first check of the flag sees this test's touch and not a value left
    // in the world before.
    game::world().draggingMode = false;
  }
  eng::Engine& e() { return h->engine(); }
  // Looks among inactive objects too, and throws on a wrong name so that the test fails with that
  // name instead of following a null pointer.
  eng::GameObject& obj(const std::string& name) {
    auto* o = e().scene().findAny(name);
    if (!o) throw std::runtime_error("no " + name);
    return *o;
  }
  // Sends one touch event and runs one frame for the scripts to handle it. The ASSERTs leave only
  // this helper, so the test itself goes on after a failure here.
  void touch(const std::string& what, int finger, float wx, float wy) {
    ASSERT_TRUE(h->command("touch " + what + " " + std::to_string(finger) + " " + px(wx, wy)));
    h->runFrames(1);
    ASSERT_TRUE(h->scriptErrors().empty()) << h->scriptErrors().back();
  }
  // The builder is captured by value because the engine keeps the lambda and calls it at load. The
  // one frame after the load lets the scripts' first-frame work happen before any touch.
  void scene(std::function<void(eng::Scene&)> build) {
    e().registerScene("t", [build](eng::Scene& s) {
      camera(s);
      build(s);
    });
    h->load("t");
    h->runFrames(1);
  }
};

// The slack of 0.001 units is a tenth of a pixel, enough for rounding on the way from world to
// pixels and back.
void expectAt(const eng::GameObject& o, Vec3 p) {
  Vec3 q = o.position();
  EXPECT_NEAR(q.x, p.x, 1e-3);
  EXPECT_NEAR(q.y, p.y, 1e-3);
  EXPECT_NEAR(q.z, p.z, 1e-3);
}

// Grabbing the toy at (1, 1) by the point (1.2, 0.9) and moving the finger to (3.2, -0.1) is a
// shift of (2, -1), so a tagged toy ends at (3, 0) with z still 3. An untagged one is picked,
// which turns draggingMode on, yet stays put.
TEST_F(DragFixture, DragPicksAnyColliderButMovesOnlyTaggedOnesAndKeepsTheirDepth) {
  struct Case {
    const char* tag;
    bool moves;
  };
  for (const Case& c : {Case{"TouchController", true}, Case{"Untagged", false}}) {
    SCOPED_TRACE(c.tag);
    // A fresh harness for each case, so the second does not find the first one's log lines or toy.
    SetUp();
    scene([&](eng::Scene& s) {
      box3d(s, "Toy", {1, 1, 3}, c.tag);
      s.create("Ctl")->addComponent<Drag>();
    });
    touch("down", 0, 1.2f, 0.9f);  // off centre: the grab point stays under the finger
    EXPECT_TRUE(game::world().draggingMode);
    EXPECT_TRUE(e().logContains("GetMouseButtonDownTrue"));
    touch("move", 0, 3.2f, -0.1f);
    expectAt(obj("Toy"), c.moves ? Vec3{3, 0, 3} : Vec3{1, 1, 3});
    touch("up", 0, 3.2f, -0.1f);
    EXPECT_FALSE(game::world().draggingMode);
    touch("down", 0, -4, -3);  // a miss changes nothing
    EXPECT_FALSE(game::world().draggingMode);
    // Neither the release nor the miss clears the reference: it keeps the last object picked, the
    // untagged one included.
    EXPECT_EQ(obj("Ctl").getComponent<Drag>()->gameObjectToDrag.get(), &obj("Toy"));
  }
}

// The press at (2, 2) is nowhere near the toy, and the move to (3, 1) still carries it by the
// difference, (1, -1). Without a movable target the press and the release are logged all the same,
// and only the logged True or False differs.
TEST_F(DragFixture, DragDropLogsItsPressAndRelease) {
  struct Case {
    const char* tag;  // nullptr: no target at all
    bool drags;
  };
  for (const Case& c :
       {Case{"TouchController", true}, Case{"Untagged", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.tag ? c.tag : "no target");
    SetUp();
    scene([&](eng::Scene& s) {
      auto* t = box3d(s, "Toy", {0, 0, 2}, c.tag ? c.tag : "Untagged");
      auto* d = s.create("Ctl")->addComponent<DragDrop>();
      // With a null tag the toy still exists but is not assigned, so the position check below has
      // an object to look at.
      if (c.tag) d->target = eng::Ref<eng::GameObject>(t);
    });
    touch("down", 0, 2, 2);  // anywhere: DragDrop needs no pick
    EXPECT_TRUE(e().logContains("ButtonDown"));
    EXPECT_TRUE(e().logContains(std::string("Opo iki ") + (c.drags ? "True" : "False")));
    touch("move", 0, 3, 1);
    expectAt(obj("Toy"), c.drags ? Vec3{1, -1, 2} : Vec3{0, 0, 2});
    touch("up", 0, 3, 1);
    EXPECT_TRUE(e().logContains("Saat false false"));
    EXPECT_FALSE(obj("Ctl").getComponent<DragDrop>()->mouseState);
  }
}

// The press alone must not quit; only the frame that sees the key come up does.
TEST_F(DragFixture, DragDropQuitsWhenEscapeIsReleased) {
  scene([](eng::Scene& s) { s.create("Ctl")->addComponent<DragDrop>(); });
  h->command("key down Escape");
  h->runFrames(1);
  EXPECT_FALSE(e().quitRequested());
  h->command("key up Escape");
  h->runFrames(1);
  EXPECT_TRUE(e().quitRequested());
  EXPECT_EQ(h->exitReason(), "application");
}

// The second scene is loaded and runs a frame with Escape still held, so DragDrop is already live
// when the key comes up. It has to have seen the press itself before a release counts.
TEST_F(DragFixture, DragDropIgnoresTheReleaseOfABackPressMadeInAnotherScene) {
  e().registerScene("before", [](eng::Scene& s) { camera(s); });
  h->load("before");
  h->command("key down Escape");
  h->runFrames(1);
  scene([](eng::Scene& s) { s.create("Ctl")->addComponent<DragDrop>(); });
  h->command("key up Escape");
  h->runFrames(2);
  EXPECT_FALSE(e().quitRequested());
  // Its own press and release still quit.
  h->command("key down Escape");
  h->runFrames(1);
  h->command("key up Escape");
  h->runFrames(1);
  EXPECT_TRUE(e().quitRequested());
}

// The toy follows finger 0 from (0.2, 0) to (1.2, 1), which puts it at (1, 1). A second finger
// ends the drag for good: finger 0 keeps moving, both before and after the second one lifts, and
// the toy stays where it was.
TEST_F(DragFixture, DraggingScriptStopsForASecondFingerAndDoesNotResume) {
  scene([](eng::Scene& s) {
    box3d(s, "Toy", {0, 0, 0}, "TouchController");
    s.create("Ctl")->addComponent<DraggingScript>();
  });
  auto* ds = obj("Ctl").getComponent<DraggingScript>();
  touch("down", 0, 0.2f, 0);
  EXPECT_TRUE(ds->dragging);
  EXPECT_TRUE(e().logContains("Here"));
  // The toy's depth as seen from the camera: 0 - (-10).
  EXPECT_FLOAT_EQ(ds->dist, 10);
  touch("move", 0, 1.2f, 1);
  expectAt(obj("Toy"), {1, 1, 0});
  touch("down", 1, -3, -3);
  EXPECT_FALSE(ds->dragging);
  touch("move", 0, 2.2f, 1);
  touch("up", 1, -3, -3);
  touch("move", 0, 3.2f, 1);
  EXPECT_FALSE(ds->dragging);
  expectAt(obj("Toy"), {1, 1, 0});
  touch("up", 0, 3.2f, 1);
  // Only a new touch on the toy drags again.
  touch("down", 0, 1, 1);
  touch("move", 0, 0, 0);
  expectAt(obj("Toy"), {0, 0, 0});
}

// canMove is a gate with two effects: it pauses a drag in progress without ending it, and it keeps
// a new touch from starting one.
TEST_F(DragFixture, DraggingScriptFreezesWhileCanMoveIsFalse) {
  scene([](eng::Scene& s) {
    box3d(s, "Toy", {0, 0, 0}, "TouchController");
    box3d(s, "Other", {3, 0, 0}, "TouchController");
    s.create("Ctl")->addComponent<DraggingScript>();
  });
  auto* ds = obj("Ctl").getComponent<DraggingScript>();
  EXPECT_TRUE(game::world().canMove);  // set on its first frame
  touch("down", 0, 0, 0);
  game::world().canMove = false;  // the beam fires
  touch("move", 0, 1, 0);
  EXPECT_TRUE(ds->dragging) << "held still, not ended";
  expectAt(obj("Toy"), {0, 0, 0});
  game::world().canMove = true;
  touch("move", 0, 1, 1);
  // The grab offset outlives the pause. The toy, held at the origin, goes straight to the finger
  // at (1, 1) instead of moving only by the last step.
  expectAt(obj("Toy"), {1, 1, 0});
  touch("up", 0, 1, 1);
  // No new drag starts while it is false.
  game::world().canMove = false;
  // The first drag has already logged "Here", so without clearing the log the check below would
  // fail on the old line.
  e().clearLog();
  touch("down", 0, 3, 0);
  EXPECT_FALSE(ds->dragging);
  EXPECT_FALSE(e().logContains("Here"));
  game::world().canMove = true;
  touch("move", 0, 3, 1);
  // Lifting the gate is not enough: the finger went down while it was closed, and a drag begins
  // only on a touch down.
  expectAt(obj("Other"), {3, 0, 0});
}

// The ball has radius 0.5 at the origin and rests on the floor. The wall stands to its right for
// the bounce at the end of the test.
struct BallScene {
  static void build(eng::Scene& s) {
    auto* b = s.create("Ball");
    auto* rb = b->addComponent<eng::Rigidbody2D>();
    rb->gravityScale = 1;
    b->addComponent<eng::CircleCollider2D>(0.5f, false);
    b->addComponent<DragScript>();
    auto* w = s.create("Wall");
    w->localPosition = {5, 0, 0};
    w->addComponent<eng::BoxCollider2D>(eng::Vec2{1, 10}, false);
    // Keeps the ball from falling before it is touched.
    auto* f = s.create("Floor");
    f->localPosition = {0, -1.0f, 0};
    f->addComponent<eng::BoxCollider2D>(eng::Vec2{8, 1}, false);
  }
};

// Follows the ball's physics settings through one drag. The press takes away the shared material
// and gravity and freezes the turning; the release gives back the material and the turning, but
// gravity stays at 0, which is why the ball floats.
TEST_F(DragFixture, DragScriptSlidesOffAndBackAndFloatsAndBouncesAfterRelease) {
  scene(BallScene::build);
  auto& ball = obj("Ball");
  auto* ds = ball.getComponent<DragScript>();
  auto* circle = ball.getComponent<eng::CircleCollider2D>();
  ASSERT_TRUE(circle->sharedMaterial());
  EXPECT_EQ(*circle->sharedMaterial(), (eng::PhysicsMaterial{0.75f, 0.4f}));
  // Read after the scene's first frame, not assumed to be the origin, because physics has already
  // had a step to move the ball.
  const Vec3 start = ball.position();

  touch("down", 0, start.x + 0.2f, start.y + 0.1f);
  EXPECT_TRUE(ds->moveAllowed);
  EXPECT_FALSE(circle->sharedMaterial());
  auto* rb = ball.getComponent<eng::Rigidbody2D>();
  EXPECT_EQ(rb->gravityScale, 0);
  EXPECT_TRUE(rb->freezeRotation);
  // Lift it clear of the floor, a little at a time so the finger stays on it.
  for (int i = 1; i <= 5; ++i) touch("move", 0, start.x + 0.2f, start.y + 0.1f + 0.3f * i);
  h->runFrames(1);
  // The finger's last height is start + 0.1 + 0.3 * 5, and the grab offset of 0.1 comes off, which
  // leaves 1.5.
  EXPECT_NEAR(ball.position().y, start.y + 1.5f, 0.02f);
  // Slide off: the ball stays, the drag goes on.
  touch("move", 0, start.x + 3, start.y + 1.6f);
  h->runFrames(2);
  EXPECT_NEAR(ball.position().x, start.x, 0.02f);
  EXPECT_TRUE(ds->moveAllowed);
  // Back onto it: it follows again, with the first grab offset.
  touch("move", 0, start.x + 0.3f, start.y + 1.6f);
  h->runFrames(1);
  // The finger is at start + 0.3 and was first put down at start + 0.2, so the ball sits 0.1 from
  // its start. A new offset taken on return would have left it at start.
  EXPECT_NEAR(ball.position().x, start.x + 0.1f, 0.02f);
  touch("up", 0, start.x + 0.3f, start.y + 1.6f);
  EXPECT_FALSE(ds->moveAllowed);
  EXPECT_EQ(rb->gravityScale, 0);
  EXPECT_FALSE(rb->freezeRotation);
  ASSERT_TRUE(circle->sharedMaterial());
  EXPECT_FLOAT_EQ(circle->sharedMaterial()->bounciness, 0.75f);

  // Floats: no gravity pulls it down.
  const float y = ball.position().y;
  h->runFrames(60);
  EXPECT_NEAR(ball.position().y, y, 0.02f);
  // Bounces off the wall, losing a quarter of its speed.
  rb->setVelocity({4, 0});
  h->runFrames(90);
  // A speed of 4 with bounciness 0.75 comes back as about 3 the other way, and the two bounds
  // leave half a unit on each side.
  EXPECT_LT(rb->velocity().x, -2.5f);
  EXPECT_GT(rb->velocity().x, -3.5f);
}

// The real menu scene instead of a built one. A drag of 100, -50 pixels is (1, -0.5) in world
// units, and the seven frames leave two to spare after its five steps.
TEST_F(DragFixture, MenuToysArePlacedAndDraggable) {
  h->load("Menu");
  h->runFrames(2);
  auto* star = e().scene().findWithTag("TouchController");
  ASSERT_TRUE(star);
  const Vec3 p = star->position();
  ASSERT_TRUE(h->command("drag TouchController 100 -50 5"));
  h->runFrames(7);
  EXPECT_TRUE(h->scriptErrors().empty());
  EXPECT_NEAR(star->position().x, p.x + 1, 1e-3);
  EXPECT_NEAR(star->position().y, p.y - 0.5f, 1e-3);
  // The balls drift and bounce, but never leave the screen.
  h->runFrames(600);
  for (const char* name : {"Ball", "Ball2"}) {
    auto* b = e().scene().find(name);
    ASSERT_TRUE(b) << name;
    // Half of a 1280 by 720 screen at 100 pixels per unit: 6.4 across and 3.6 up.
    EXPECT_LT(std::fabs(b->position().x), 6.4f) << name;
    EXPECT_LT(std::fabs(b->position().y), 3.6f) << name;
  }
}

// Checks the wiring only: the real scene has the script, something tagged for it to move, and a
// canMove that is true by the second frame.
TEST_F(DragFixture, PlaySceneHasADragThatTheBeamCanHold) {
  h->load("play");
  h->runFrames(2);
  auto* d = e().scene().find("Dragging");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->getComponent<DraggingScript>());
  EXPECT_TRUE(game::world().canMove);
  EXPECT_TRUE(e().scene().findWithTag("TouchController"));
}

}  // namespace
