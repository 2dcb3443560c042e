// The touch dispatcher's messages and the finger-following object, through the harness's fingers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/harness.h"
#include "engine/objects/camera.h"
#include "engine/physics/physics2d.h"
#include "presentation/touch_drag.h"
#include "presentation/touch_manager.h"
#include "state/world.h"

namespace {

using game::TouchManager;

// World units become pixels at 100 per unit around (640, 360), with y not flipped: (0.5, -1) gives
// "690.000000 260.000000".
std::string px(float wx, float wy) {
  return std::to_string(640 + 100 * wx) + " " + std::to_string(360 + 100 * wy);
}

// Points at the running test's list from SetUp to TearDown. While it is null, messages are
// dropped.
std::vector<std::string>* gHeard = nullptr;

// Dispatches for its own box each frame, as an owner of TouchInput does.
struct Dispatcher : TouchManager {
  void update() override { TouchInput(getComponent<eng::BoxCollider2D>()); }
};

// Writes down every message it is sent.
struct Listener : eng::Behaviour {
  Listener() {
    // Two fingers by five endings make ten names; the empty ending gives the plain "OnFirstTouch"
    // and "OnSecondTouch", which are sent beside the phase messages.
    for (const char* which : {"First", "Second"})
      for (const char* phase : {"Began", "Moved", "Stayed", "Ended", ""}) {
        std::string name = std::string("On") + which + "Touch" + phase;
        // The name is captured by copy, because the loop's string is gone by the time a message
        // arrives.
        expose(name, [name] {
          if (gHeard) gHeard->push_back(name);
        });
      }
  }
};

struct TouchFixture : ::testing::Test {
  std::unique_ptr<app::Harness> h;
  std::vector<std::string> heard;
  void SetUp() override {
    auto cfg = app::Harness::testConfig();
    cfg.render = false;
    h = std::make_unique<app::Harness>(cfg);
    gHeard = &heard;
    // Reset here so that each test starts from false, whatever value an earlier one left behind.
    game::world().guiTouch = false;
  }
  // Runs before the fixture's members are destroyed, so a message sent while the harness shuts
  // down cannot reach a dead list.
  void TearDown() override { gHeard = nullptr; }
  eng::Engine& e() { return h->engine(); }
  void scene(bool blocker) {
    e().registerScene("t", [blocker](eng::Scene& s) {
      auto* cam = s.create("Main Camera");
      cam->tag = "MainCamera";
      cam->localPosition = {0, 0, -10};
      cam->addComponent<eng::Camera>();
      auto* o = s.create("Pad");
      o->addComponent<eng::BoxCollider2D>(eng::Vec2{2, 2}, true);
      o->addComponent<Dispatcher>();
      o->addComponent<Listener>();
      if (blocker) {
        // Made later, so the point query finds it first where the two overlap.
        auto* b = s.create("Blocker");
        b->localPosition = {0.75f, 0, 0};
        b->addComponent<eng::BoxCollider2D>(eng::Vec2{0.5f, 2}, true);
      }
    });
    h->load("t");
    // One frame passes with no finger down, so a test's first touch meets a scene that is already
    // running.
    h->runFrames(1);
  }
  // Queues finger commands for one frame, runs it, and returns what the pad heard.
  std::vector<std::string> frame(std::initializer_list<std::string> commands) {
    // Cleared first, so the result holds this frame's messages alone. All commands are queued
    // before the single step, which lets two fingers act in the same frame.
    heard.clear();
    for (const auto& c : commands) EXPECT_TRUE(h->command("touch " + c));
    h->runFrames(1);
    EXPECT_TRUE(h->scriptErrors().empty());
    return heard;
  }
  // For example, at("down", 1, -0.5f, 0) gives "down 1 590.000000 360.000000"; frame() puts "touch
  // " in front.
  static std::string at(const std::string& what, int finger, float wx, float wy) {
    return what + " " + std::to_string(finger) + " " + px(wx, wy);
  }
};

using V = std::vector<std::string>;

TEST_F(TouchFixture, MessagesByPhaseForBothFingers) {
  scene(false);
  // Order matters in these comparisons: the phase message comes before the plain one, and the
  // first finger's messages before the second's.
  EXPECT_EQ(frame({at("down", 0, 0, 0)}), (V{"OnFirstTouchBegan", "OnFirstTouch"}));
  EXPECT_TRUE(e().logContains("OnFirstTouch"));
  EXPECT_TRUE(e().logContains("OnFirstTouchBegan"));
  EXPECT_TRUE(game::world().guiTouch);
  // With no new command the finger is still down, which counts as Stayed.
  EXPECT_EQ(frame({}), (V{"OnFirstTouchStayed", "OnFirstTouch"}));
  EXPECT_EQ(frame({at("move", 0, 0.5f, 0)}), (V{"OnFirstTouchMoved", "OnFirstTouch"}));
  e().clearLog();
  EXPECT_EQ(frame({at("down", 1, -0.5f, 0)}),
            (V{"OnFirstTouchStayed", "OnFirstTouch", "OnSecondTouchBegan", "OnSecondTouch"}));
  EXPECT_EQ(frame({at("move", 1, -0.5f, 0.5f)}),
            (V{"OnFirstTouchStayed", "OnFirstTouch", "OnSecondTouchMoved", "OnSecondTouch"}));
  EXPECT_EQ(frame({}),
            (V{"OnFirstTouchStayed", "OnFirstTouch", "OnSecondTouchStayed", "OnSecondTouch"}));
  // The second finger writes no log lines of its own.
  int lines = 0;
  // rfind with position 0 tests for a prefix, and each match adds one. The log was cleared just
  // before the second finger came down, so its whole touch up to here is covered.
  for (const auto& l : e().logLines()) lines += l.rfind("OnSecond", 0) == 0;
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(frame({at("up", 1, -0.5f, 0.5f)}),
            (V{"OnFirstTouchStayed", "OnFirstTouch", "OnSecondTouchEnded"}));
  // The second finger's end is handled last and leaves false, although the first finger is still
  // down.
  EXPECT_FALSE(game::world().guiTouch);
  // An ending finger sends its Ended message without the plain one.
  EXPECT_EQ(frame({at("up", 0, 0.5f, 0)}), (V{"OnFirstTouchEnded"}));
  EXPECT_EQ(frame({}), V{});
}

TEST_F(TouchFixture, TheSecondFingerDecidesGuiTouch) {
  scene(false);
  frame({at("down", 0, 0, 0), at("down", 1, 0.5f, 0)});
  // First ends (false), second stays (true).
  frame({at("up", 0, 0, 0)});
  EXPECT_TRUE(game::world().guiTouch);
  // Lifts the remaining finger, so the next frame starts both touches afresh.
  frame({at("up", 1, 0.5f, 0)});
  frame({at("down", 0, 0, 0), at("down", 1, 0.5f, 0)});
  // First stays (true), second ends (false).
  frame({at("up", 1, 0.5f, 0)});
  EXPECT_FALSE(game::world().guiTouch);
}

TEST_F(TouchFixture, AnotherColliderFoundFirstSendsNothing) {
  scene(true);
  // The point (0.75, 0) is the blocker's centre and also lies on the pad, yet the pad hears
  // nothing.
  EXPECT_EQ(frame({at("down", 0, 0.75f, 0)}), V{});
  EXPECT_FALSE(game::world().guiTouch);
  EXPECT_FALSE(e().logContains("OnFirstTouch"));
  // A missed first finger does not keep the second from being examined.
  EXPECT_EQ(frame({at("down", 1, -0.5f, 0)}), (V{"OnSecondTouchBegan", "OnSecondTouch"}));
}

TEST_F(TouchFixture, SlidingOffStopsTheMessagesWithoutAnEnd) {
  scene(false);
  frame({at("down", 0, 0, 0)});
  // No Ended follows the Began here, so a listener cannot count on the two coming in pairs.
  EXPECT_EQ(frame({at("move", 0, 3, 0)}), V{});
  EXPECT_EQ(frame({at("up", 0, 3, 0)}), V{});
  EXPECT_TRUE(game::world().guiTouch) << "keeps its last value";
}

TEST_F(TouchFixture, CancelledTouchSendsNothing) {
  scene(false);
  frame({at("down", 0, 0, 0)});
  // The cancel goes straight to the engine's input instead of through frame(), so the Began
  // messages of the frame before must be cleared by hand.
  heard.clear();
  e().input.fingerCancel(0);
  h->runFrames(1);
  EXPECT_EQ(heard, V{});
  EXPECT_TRUE(game::world().guiTouch);
}

TEST_F(TouchFixture, FingerToyFollowsTheFirstFingerInTheMenu) {
  h->load("Menu");
  h->runFrames(2);
  auto* toy = e().scene().find("FingerToy");
  ASSERT_TRUE(toy);
  // A copy of the starting place, since the checks below measure how far the toy has moved from
  // it.
  const eng::Vec3 p = toy->position();
  ASSERT_TRUE(h->command("drag FingerToy 200 -100 10"));
  h->runFrames(12);
  EXPECT_TRUE(h->scriptErrors().empty());
  // 200 pixels at 100 per unit is 2 units right, and -100 is 1 unit down; depth must stay as it
  // was.
  EXPECT_NEAR(toy->position().x, p.x + 2, 1e-3);
  EXPECT_NEAR(toy->position().y, p.y - 1, 1e-3);
  EXPECT_FLOAT_EQ(toy->position().z, p.z);
  EXPECT_TRUE(e().logContains("Siyaap"));
}

}  // namespace
