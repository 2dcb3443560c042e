// Engine components as behaviours use them in a running engine: skeletal animation events through
// SkeletonAnimation (time scale 0 and 4), tweens (end values, game vs real time, removed targets)
// and the UI event system (fill clamping, pointer down/up topmost first, drag, button clicks).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/tween.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "test_engines.h"

using namespace eng;

namespace {

using Log = std::vector<std::string>;

// The log belongs to the fixture, so each test starts with an empty one; a test that checks
// several cases in a row has to clear it between them.
class PlatformComponents : public testing_engines::EmptySceneTest {
 protected:
  Log log;
};

// ---- skeletal animation ------------------------------------------------------------------

std::shared_ptr<const SkeletonData> heroLike() {
  auto d = std::make_shared<SkeletonData>();
  // The root is added first, so the arm has index 1, which the tests read as pose.local[1].
  d->bone("root", "", {0, 0}).bone("arm", "root", {1, 0}, 0, 1).slot("arm", "arm", "", {1, 0.2f});
  d->animation("norrun", 0.4f).rotate("arm", 0, 0).rotate("arm", 0.4f, 20);
  d->animation("norskill1", 0.5f).rotate("arm", 0, 0).rotate("arm", 0.5f, 90);
  return d;
}

struct AnimRig {
  GameObject* o;
  SkeletonAnimation* ske;
  std::vector<int> completeFrames;
};

// The callbacks keep references to the log, the rig and the engine, so all three must stay in
// place for as long as frames can still fire events.
void listen(AnimRig& r, Log& log, Engine& e) {
  r.ske->state.onStart([&log](TrackEntry& t, int track) {
    log.push_back("start " + t.name() + " " + std::to_string(track));
  });
  r.ske->state.onEnd([&log](TrackEntry& t, int track) {
    log.push_back("end " + t.name() + " " + std::to_string(track));
  });
  r.ske->state.onComplete([&log, &r, &e](TrackEntry& t, int track, int loops) {
    log.push_back("complete " + t.name() + " " + std::to_string(track) + " #" +
                  std::to_string(loops));
    r.completeFrames.push_back(static_cast<int>(e.time.frameCount));
  });
}

TEST_F(PlatformComponents, SkeletonEventsInOrderAtTimeScaleOneAndFour) {
  // A frame is 1/60 s. At scale 1 the 0.5 s one-shot takes 30 frames; at scale 4 it takes 0.125 s,
  // or 7.5 frames, so it completes on the 8th.
  const struct {
    float scale;
    int completeAtFrame;  // frames counted from 0, the one-shot lasts 0.5 s
  } cases[] = {{1, 30}, {4, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    engine->loadSceneNow("empty");
    log.clear();
    AnimRig r{sc().create("Hero"), nullptr, {}};
    r.ske = r.o->addComponent<SkeletonAnimation>(heroLike());
    // Listening needs r.ske to be set already, and must come before setAnimation or the first
    // "start" would be missed.
    listen(r, log, *engine);
    r.ske->state.setAnimation(0, "norrun", true);
    frames(1);
    r.ske->setTimeScale(c.scale);
    // Read just before the one-shot begins, because the counter has already moved on by the frame
    // played above.
    const long base = engine->time.frameCount;
    r.ske->state.setAnimation(0, "norskill1", false);
    frames(60);
    // Replacing the loop ends it before the new track entry starts. The loop had only one frame,
    // so it never completes, and the one-shot gets no "end" because nothing replaces it.
    EXPECT_EQ(log, (Log{"start norrun 0", "end norrun 0", "start norskill1 0",
                        "complete norskill1 0 #1"}));
    // Stops the test here if no completion was recorded, since the next line reads element 0.
    ASSERT_EQ(r.completeFrames.size(), 1u);
    EXPECT_EQ(r.completeFrames[0] - base, c.completeAtFrame);
    EXPECT_EQ(r.ske->state.currentName(0), "norskill1");
    // The pose shows the held last key.
    EXPECT_NEAR(r.ske->pose.local[1].rotation, 90, 1e-3);
  }
}

TEST_F(PlatformComponents, SkeletonFrozenByItsOwnOrTheGamesTimeScale) {
  AnimRig r{sc().create("Hero"), nullptr, {}};
  r.ske = r.o->addComponent<SkeletonAnimation>(heroLike());
  listen(r, log, *engine);
  r.ske->state.setAnimation(0, "norrun", true);
  // Six frames play 0.1 s of the 0.4 s loop, so the arm is caught between its keys and any further
  // movement would show.
  frames(6);
  const float pose = r.ske->pose.local[1].rotation;
  r.ske->setTimeScale(0);
  // 120 frames are 2 s, or five lengths of the loop, so time leaking through would log a
  // completion as well as move the arm.
  frames(120);
  EXPECT_EQ(log, (Log{"start norrun 0"}));
  EXPECT_FLOAT_EQ(r.ske->pose.local[1].rotation, pose);
  // The skeleton's own scale goes back to 1 first, so that only the game's scale can be holding it
  // in the next check.
  r.ske->setTimeScale(1);
  setTimeScale(0);  // the game paused: scaled time stops for skeletons too
  frames(120);
  EXPECT_EQ(log, (Log{"start norrun 0"}));
  setTimeScale(1);
  // The loop end needs 18 of these frames. The other 6 bring the total to 0.5 s, short of the
  // second loop end at 0.8 s, so exactly one completion is expected.
  frames(24);  // 0.1 s was played before the pause; 0.3 s more reaches the loop end
  EXPECT_EQ(log, (Log{"start norrun 0", "complete norrun 0 #1"}));
}

// ---- tweens ------------------------------------------------------------------------------

TEST_F(PlatformComponents, TweensLandExactlyOnTheirTargetsForEveryCurve) {
  const Ease curves[] = {Ease::Default, Ease::ElasticOut, Ease::ElasticInOut, Ease::BackOut,
                         Ease::BackIn};
  for (Ease e : curves) {
    SCOPED_TRACE(easeName(e));
    GameObject* o = sc().create("t");
    o->localPosition = {1, 1, 0};
    moveTo(o, {3, -2, 0}, 0.5f, e);
    scaleTo(o, {2, 2, 1}, 0.25f, e);
    rotateTo(o, 45, 0.4f, e);
    // The longest of the three tweens lasts 0.5 s, which is 30 frames; one more leaves room for
    // the finish.
    frames(31);
    // Compared exactly, without a tolerance: a curve that stops a rounding error away from its
    // target fails here.
    EXPECT_EQ(o->position(), (Vec3{3, -2, 0}));
    EXPECT_EQ(o->localScale, (Vec3{2, 2, 1}));
    EXPECT_EQ(o->localRotation, 45);
    EXPECT_FALSE(engine->tweens().running(o));
  }
}

TEST_F(PlatformComponents, BackOutOvershootsOnTheWay) {
  GameObject* o = sc().create("t");
  moveTo(o, {10, 0, 0}, 1, Ease::BackOut);
  float peak = 0;
  // The overshoot exists only in flight, so the position is sampled after every frame. 70 frames
  // outlast the 60 of the tween, which leaves the resting value for the last check.
  for (int i = 0; i < 70; ++i) {
    frames(1);
    peak = std::max(peak, o->position().x);
  }
  EXPECT_NEAR(peak, 11.0f, 0.05f);  // overshoot 1.70158 peaks about 10% past the target
  EXPECT_EQ(o->position().x, 10);
}

TEST_F(PlatformComponents, ScaledTweenWaitsWhileTheGameIsFrozenUnscaledDoesNot) {
  GameObject* a = sc().create("scaled");
  GameObject* b = sc().create("unscaled");
  moveTo(a, {5, 0, 0}, 0.5f);
  // The final argument puts this tween on real time; the other one follows the game's time scale.
  moveLocalTo(b, {5, 0, 0}, 0.5f, Ease::Default, true);
  setTimeScale(0);
  // 40 frames are about 0.67 s of real time, enough for the 0.5 s unscaled tween to finish while
  // the scaled one has not moved at all.
  frames(40);
  EXPECT_EQ(a->position().x, 0);
  EXPECT_EQ(b->localPosition.x, 5);
  setTimeScale(1);
  frames(31);
  EXPECT_EQ(a->position().x, 5);
}

TEST_F(PlatformComponents, TweenOnARemovedObjectStopsQuietly) {
  GameObject* o = sc().create("gone");
  GameObject* keep = sc().create("kept");
  moveTo(o, {5, 0, 0}, 1);
  scaleTo(keep, {3, 3, 3}, 1);
  frames(10);
  // Taken while both tweens are running, so a single message logged during or after the removals
  // changes the count.
  const long logged = engine->logCount();
  sc().destroyImmediate(o);
  frames(2);
  sc().destroy(keep);  // removal at the end of this frame, with its tween half done
  // Runs past the full second that either tween would have lasted, so a late step or finish on a
  // removed object would happen within the test.
  frames(70);
  EXPECT_EQ(engine->tweens().count(), 0u);
  EXPECT_EQ(engine->logCount(), logged);
}

// ---- UI ----------------------------------------------------------------------------------

struct PointerProbe : Component {
  Log* log;
  bool handles = true;
  // The log is borrowed, not owned, and must outlive the probe.
  explicit PointerProbe(Log* l) : log(l) {}
  // Every handler records itself here under its object's name, so one log shows both which control
  // got an event and in what order.
  bool note(const char* what) {
    log->push_back(obj().name + " " + what);
    return handles;
  }
  bool onPointerDown(const PointerEvent&) override { return note("down"); }
  bool onPointerUp(const PointerEvent&) override { return note("up"); }
  bool onBeginDrag(const PointerEvent&) override { return note("begin"); }
  bool onDrag(const PointerEvent&) override { return note("drag"); }
  bool onEndDrag(const PointerEvent&) override { return note("end"); }
};

class PlatformUI : public PlatformComponents {
 protected:
  void SetUp() override {
    // The base setup comes first because the canvas is created in the scene it prepares.
    PlatformComponents::SetUp();
    canvas = sc().create("Canvas");
    canvas->addComponent<UICanvas>();
  }
  // An image of `size` reference pixels centred at `at`, with a pointer probe.
  GameObject* panel(const std::string& name, Vec2 at, Vec2 size, GameObject* parent = nullptr) {
    GameObject* o = sc().create(name, parent ? parent : canvas);
    o->localPosition = {at.x, at.y, 0};
    o->addComponent<Image>("", size);
    o->addComponent<PointerProbe>(&log);
    return o;
  }
  void tap(Vec2 p) {
    engine->input.fingerDown(0, p);
    // Press and release get a frame each, so they are handled as two separate steps.
    frames(1);
    engine->input.fingerUp(0, p);
    frames(1);
  }
  GameObject* canvas = nullptr;
};

TEST_F(PlatformUI, FillAmountIsKeptWithinZeroAndOne) {
  // A bare Image without an object or canvas will do, as only the setter and getter are used. NaN
  // has its own row because it fails every ordinary comparison; it must come out as 0.
  Image img;
  const struct {
    float in, out;
  } cases[] = {{0.25f, 0.25f},
               {1.5f, 1},
               {-0.2f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0},
               {std::numeric_limits<float>::infinity(), 1},
               {0, 0},
               {1, 1}};
  for (auto c : cases) {
    img.setFillAmount(c.in);
    EXPECT_EQ(img.fillAmount(), c.out) << c.in;
  }
}

TEST_F(PlatformUI, PointerDownAndUpGoToTheTopmostControl) {
  panel("Below", {300, 300}, {200, 200});
  panel("Above", {350, 300}, {200, 200});  // later sibling: drawn on top
  GameObject* behind = sc().create("Other");
  behind->addComponent<UICanvas>(CanvasSpace::Pixels, -1);  // a canvas drawn under the first
  panel("Under", {350, 300}, {400, 400}, behind);
  // Across x, Below covers 200 to 400, Above 250 to 450 and Under 150 to 550. So 400 goes to
  // Above, 220 misses Above and goes to Below, 510 is on Under alone, and 900 hits nothing.
  tap({400, 300});
  EXPECT_EQ(log, (Log{"Above down", "Above up"}));
  log.clear();
  tap({220, 300});
  EXPECT_EQ(log, (Log{"Below down", "Below up"}));
  log.clear();
  tap({510, 300});
  EXPECT_EQ(log, (Log{"Under down", "Under up"}));
  log.clear();
  tap({900, 600});
  EXPECT_TRUE(log.empty());
}

TEST_F(PlatformUI, DragStartsOnlyPastTheThresholdAndEndsOnRelease) {
  panel("Joystick", {200, 200}, {300, 300});
  engine->input.fingerDown(0, {200, 200});
  frames(1);
  engine->input.fingerMove(0, {206, 200});  // under the threshold: still a press
  frames(1);
  EXPECT_EQ(log, (Log{"Joystick down"}));
  // Only 6 pixels from the last position but 12 from where the finger went down, which is enough
  // to start the drag.
  engine->input.fingerMove(0, {212, 200});
  frames(1);
  engine->input.fingerMove(0, {240, 220});
  frames(1);
  engine->input.fingerUp(0, {240, 220});
  frames(1);
  // The move that crosses the threshold gives both "begin" and the first "drag"; on release, "up"
  // comes before "end".
  EXPECT_EQ(log, (Log{"Joystick down", "Joystick begin", "Joystick drag", "Joystick drag",
                      "Joystick up", "Joystick end"}));
  // A drag that leaves the control keeps going to it until the finger lifts.
  log.clear();
  engine->input.fingerDown(0, {200, 200});
  frames(1);
  // The panel reaches from 50 to 350 on both axes, so this single jump starts the drag and leaves
  // the control at once.
  engine->input.fingerMove(0, {800, 600});
  frames(1);
  engine->input.fingerUp(0, {800, 600});
  frames(1);
  EXPECT_EQ(log, (Log{"Joystick down", "Joystick begin", "Joystick drag", "Joystick up",
                      "Joystick end"}));
}

TEST_F(PlatformUI, ButtonClicksOnPressAndReleaseOverIt) {
  GameObject* b = sc().create("Skill1Button", canvas);
  b->localPosition = {640, 100, 0};
  b->addComponent<Image>("", Vec2{120, 120});
  auto* btn = b->addComponent<Button>();
  int clicks = 0;
  btn->bind([&] { ++clicks; });
  // The button covers x 580 to 700 and y 40 to 160, so this point is inside it.
  tap({650, 110});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(btn->pressed());
  // Dragged off before release: no click.
  engine->input.fingerDown(0, {650, 110});
  frames(1);
  EXPECT_TRUE(btn->pressed());
  engine->input.fingerMove(0, {900, 500});
  frames(1);
  engine->input.fingerUp(0, {900, 500});
  frames(1);
  // Still the one click from the first tap: the release at (900, 500) was outside the button.
  EXPECT_EQ(clicks, 1);
  btn->interactable = false;
  tap({650, 110});
  EXPECT_EQ(clicks, 1);
  // Made interactable again so that the last tap tests the inactive object alone.
  btn->interactable = true;
  b->setActive(false);
  tap({650, 110});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
