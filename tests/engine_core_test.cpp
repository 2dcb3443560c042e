// Engine semantics the game leans on: lifecycle order, removal timing, scheduled calls and
// routines against the time scale, weak references, random draws, number text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "test_engines.h"

using namespace eng;

namespace {

// Points at the running test's trace, and is null between tests so that a hook fired then records
// nothing.
std::vector<std::string>* gTrace = nullptr;

// Records each lifecycle hook as "tag:hook", so a test can compare the whole order of calls with
// one list.
struct Probe : Component {
  std::string tag;
  explicit Probe(std::string t) : tag(std::move(t)) {}
  void note(const std::string& s) {
    if (gTrace) gTrace->push_back(tag + ":" + s);
  }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

// Counts calls made by name and steps made by routines. "Tick" and "loop" are exposed, so they can
// be started by name; unscaledLoop is not, and has to be passed in as a routine.
struct Counter : Component {
  int calls = 0, steps = 0;
  bool routineDone = false;
  Counter() {
    expose("Tick", [this] { ++calls; });
    // The lambda makes a new coroutine at each start, so the same name can be started again after
    // it was stopped.
    exposeRoutine("loop", [this] { return loop(); });
  }
  // Never returns by itself: it ends only when it is stopped, its object is deactivated or its
  // component goes away.
  Routine loop() {
    while (true) {
      co_await WaitForSeconds(0.5);
      ++steps;
    }
  }
  Routine unscaledLoop() {
    while (true) {
      co_await WaitForSecondsRealtime(0.5);
      ++steps;
    }
  }
};

// Gives each test an engine without rendering and an empty scene. The trace is cleared after the
// load, so it holds only what the test itself causes.
class EngineCore : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig cfg;
    cfg.render = false;
    engine = std::make_unique<Engine>(cfg);
    engine->registerScene("empty", [](Scene&) {});
    engine->loadSceneNow("empty");
    trace.clear();
    gTrace = &trace;
  }
  void TearDown() override {
    // Must come before the engine goes: components still alive may run their disable and destroy
    // hooks while it is torn down, and those must not write to the trace.
    gTrace = nullptr;
    engine.reset();
  }
  // Steps are a fixed 1/60 s, so the tests count time in frames: 30 frames are half a second at
  // scale 1.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame(1.0f / 60);
  }
  std::unique_ptr<Engine> engine;
  std::vector<std::string> trace;
};

// A component is found as its own type and as each base, the first that fits in the order they
// were added; a final type (looked up by comparing types) fits only itself.
struct Base : Component {};
struct Derived : Base {};
struct Leaf final : Base {};
struct Other final : Component {};

// Both Derived and Leaf fit Base, so the single lookup returns the one added first and the list
// keeps the order of adding. Asking for Component at the end still gives d, though three
// components fit.
TEST_F(EngineCore, ComponentsAreFoundByTheirTypeAndTheirBases) {
  GameObject* o = engine->scene().create("o");
  auto* d = o->addComponent<Derived>();
  auto* leaf = o->addComponent<Leaf>();
  EXPECT_EQ(o->getComponent<Base>(), d);
  EXPECT_EQ(o->getComponent<Derived>(), d);
  EXPECT_EQ(o->getComponent<Leaf>(), leaf);
  EXPECT_EQ(o->getComponent<Other>(), nullptr);
  EXPECT_EQ(o->getComponents<Base>(), (std::vector<Base*>{d, leaf}));
  EXPECT_EQ(o->getComponents<Leaf>(), (std::vector<Leaf*>{leaf}));
  auto* other = o->addComponent<Other>();
  EXPECT_EQ(o->getComponent<Other>(), other);
  EXPECT_EQ(o->getComponent<Component>(), d);
}

// The world place of a nested object is its parents' turns, scales and places composed from the
// root down, exactly (to the last bit: play depends on it), however deep the chain.
TEST_F(EngineCore, WorldPlacesComposeTheParentsExactlyAtAnyDepth) {
  // The composition written out level by level, as a parent's transformPoint defines it.
  struct Pose {
    Vec3 p;
    float r;
    Vec3 s;
  };
  for (int depth : {1, 2, 5, 70}) {
    GameObject* o = nullptr;
    Pose ref{};
    // childPose needs only the parent's pose, so this builds each level from the last one, and is
    // checked at every level against the object's own answer.
    GameObject::WorldPose carried{};  // a walk down's, level by level
    for (int i = 0; i < depth; ++i) {
      o = engine->scene().create("level" + std::to_string(i), o);
      o->localPosition = {0.37f * (i + 1), -1.3f + 0.11f * i, 0.5f};
      // Every third level has no turn and every second one is mirrored in y, so a chain mixes the
      // plain case with turned and flipped parents.
      o->localRotation = i % 3 == 0 ? 0 : 13.7f * i;
      o->localScale = {1.1f, i % 2 ? -0.9f : 1.05f, 1};
      // The root has no parent to compose with, so its own world pose starts the walk.
      carried = i == 0 ? o->worldPose() : GameObject::childPose(carried, *o);
      EXPECT_EQ(carried.position, o->position()) << depth << " " << i;
      EXPECT_EQ(carried.rotation, o->rotation()) << depth << " " << i;
      EXPECT_EQ(carried.scale, o->lossyScale()) << depth << " " << i;
      if (i == 0) {
        ref = {o->localPosition, o->localRotation, o->localScale};
        continue;
      }
      const Vec3 l = o->localPosition;
      Vec2 v{l.x * ref.s.x, l.y * ref.s.y};
      // The reference skips the sine and cosine for an unturned parent. The results are compared
      // bit for bit, so a change in the order or kind of the arithmetic can fail this test even
      // where the maths is equal.
      if (ref.r != 0) {
        const float a = ref.r * kDeg2Rad, c = std::cos(a), sn = std::sin(a);
        v = {v.x * c - v.y * sn, v.x * sn + v.y * c};
      }
      // Depth is simply added: the parent's z scale multiplies the child's z scale but not its z
      // position. Turns add up, and x and y go through the parent's scale before its rotation.
      ref = {{ref.p.x + v.x, ref.p.y + v.y, ref.p.z + l.z},
             ref.r + o->localRotation,
             {ref.s.x * o->localScale.x, ref.s.y * o->localScale.y, ref.s.z * o->localScale.z}};
    }
    EXPECT_EQ(o->position(), ref.p) << depth;
    EXPECT_EQ(o->rotation(), ref.r) << depth;
    EXPECT_EQ(o->lossyScale(), ref.s) << depth;
  }
}

// Awake and enable run inside instantiate itself, before it returns. Start waits for the first
// frame and comes just before that frame's update, and the second frame brings an update alone.
TEST_F(EngineCore, LifecycleOrderAtCopyAndFirstFrame) {
  engine->registerTemplate("probe", [](GameObject& o) { o.addComponent<Probe>("p"); });
  engine->scene().instantiate("probe", {0, 0, 0});
  // Created and enabled at copy time, nothing else yet.
  EXPECT_EQ(trace, (std::vector<std::string>{"p:awake", "p:enable"}));
  frames(2);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"p:awake", "p:enable", "p:start", "p:update", "p:update"}));
}

// The object is switched off before the component is added; in the other order awake and enable
// would already have run. Switching it off again calls disable once and no more updates.
TEST_F(EngineCore, InactiveObjectsRunNoHooksUntilActivated) {
  auto& sc = engine->scene();
  GameObject* o = sc.create("o");
  o->setActive(false);
  o->addComponent<Probe>("p");
  frames(3);
  EXPECT_TRUE(trace.empty());
  o->setActive(true);
  frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"p:awake", "p:enable", "p:start", "p:update"}));
  trace.clear();
  o->setActive(false);
  frames(2);
  EXPECT_EQ(trace, (std::vector<std::string>{"p:disable"}));
}

// A child that is active itself still counts as inactive below an inactive parent: find passes
// over it, findAny does not. Activating the parent runs the child's awake and enable at once, as
// the trace shows without another frame.
TEST_F(EngineCore, ChildOfInactiveParentWaits) {
  auto& sc = engine->scene();
  GameObject* parent = sc.create("parent");
  parent->setActive(false);
  GameObject* child = sc.create("child", parent);
  child->addComponent<Probe>("c");
  frames(1);
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_EQ(sc.find("child"), nullptr);
  EXPECT_EQ(sc.findAny("child"), child);
  parent->setActive(true);
  EXPECT_EQ(sc.find("child"), child);
  EXPECT_EQ(trace, (std::vector<std::string>{"c:awake", "c:enable"}));
}

// destroy only marks the object; it leaves at the end of the next frame run. From then on the weak
// reference tests false and get() returns null, while reaching through it with the arrow throws.
TEST_F(EngineCore, RemovalAtEndOfFrameStillFoundUntilThen) {
  auto& sc = engine->scene();
  GameObject* o = sc.create("victim");
  o->addComponent<Probe>("v");
  Ref<GameObject> weak(o);
  frames(1);
  trace.clear();
  sc.destroy(o);
  EXPECT_EQ(sc.find("victim"), o);  // still there during this frame
  EXPECT_TRUE(weak);
  frames(1);
  EXPECT_EQ(sc.find("victim"), nullptr);
  EXPECT_FALSE(weak);
  EXPECT_EQ(weak.get(), nullptr);
  EXPECT_THROW(static_cast<void>(weak->name), MissingReference);
  // The frame it was removed in still ran its update; then disable and destroy.
  EXPECT_EQ(trace, (std::vector<std::string>{"v:update", "v:disable", "v:destroy"}));
}

// One pass for several tags finds, tag by tag, what a search for each tag alone finds: in
// scene order, without inactive branches, removed objects, or objects of other tags.
TEST_F(EngineCore, SeveralTagsInOnePassFindWhatEachTagFinds) {
  auto& sc = engine->scene();
  // Sets a tag on every object, so which of them match depends on this test alone and not on a
  // default.
  auto make = [&](const char* name, const std::string& tag, GameObject* parent = nullptr) {
    GameObject* o = sc.create(name, parent);
    o->tag = tag;
    return o;
  };
  make("e1", "enemy");
  make("g1", "gold");
  GameObject* hidden = make("box", "Untagged");
  make("e2", "enemy", hidden);  // under an inactive parent
  hidden->setActive(false);
  make("e3", "enemy");
  make("g2", "gold")->setActive(false);
  // Kept in its own pointer to be destroyed after a frame; the second frame is what takes it out
  // of the scene.
  GameObject* gone = make("g3", "gold");
  make("g4", "gold");
  frames(1);
  sc.destroy(gone);
  frames(1);
  make("d1", "dau");
  // Tags of any length: none, long ones, and ones as long as a sought one.
  const std::string longTag(70, 'x'), longerTag(90, 'x'), as63(63, 'y');
  make("long", longTag);
  make("longer", longerTag);
  make("l63", as63);
  make("none", "");
  // As long as "gold" and with the same first and last letter, so a match on length or ends alone
  // would wrongly take it.
  make("gild", "gild");
  // "bulletskill" has no object, and "goldx" must not match the objects tagged "gold", of which it
  // is only a longer form.
  const std::string tags[] = {"enemy", "gold", "dau", "bulletskill", "goldx", longTag, as63, ""};
  std::vector<GameObject*> found[std::size(tags)];
  sc.findAllWithTags(tags, std::size(tags), found);
  for (size_t i = 0; i < std::size(tags); ++i)
    EXPECT_EQ(found[i], sc.findAllWithTag(tags[i])) << tags[i];
  // Spelled out as well, since two searches wrong in the same way would still agree. e2 is missing
  // because its parent is inactive.
  ASSERT_EQ(found[0].size(), 2u);
  EXPECT_EQ(found[0][0]->name, "e1");
  EXPECT_EQ(found[0][1]->name, "e3");
  // Of the four gold objects, g2 is inactive and g3 was destroyed, which leaves g1 and g4.
  ASSERT_EQ(found[1].size(), 2u);
  EXPECT_EQ(found[1][1]->name, "g4");
  ASSERT_EQ(found[5].size(), 1u);
  EXPECT_EQ(found[5][0]->name, "long");
  ASSERT_EQ(found[6].size(), 1u);
  ASSERT_EQ(found[7].size(), 1u);
  EXPECT_EQ(found[7][0]->name, "none");
}

// A delay of 1 s is 60 frames. After 59 the object is still there, the 120 frames at scale 0 add
// nothing, and two more at scale 1 pass the mark.
TEST_F(EngineCore, DelayedRemovalFollowsGameTime) {
  auto& sc = engine->scene();
  Ref<GameObject> o(sc.create("later"));
  sc.destroy(o.get(), 1.0f);
  frames(59);
  EXPECT_TRUE(o);
  engine->time.timeScale = 0;
  frames(120);
  EXPECT_TRUE(o);
  engine->time.timeScale = 1;
  frames(2);
  EXPECT_FALSE(o);
}

// Delays count in game time, so a call waits as long as the time scale is 0 and then needs its
// full remaining time.
TEST_F(EngineCore, ScheduledCallsFollowTimeScaleAndCancelByName) {
  GameObject* o = engine->scene().create("o");
  auto* c = o->addComponent<Counter>();
  frames(1);
  c->invoke("Tick", 0.3f);
  // 17 frames are about 0.283 s, just short of the 0.3 s delay.
  frames(17);
  EXPECT_EQ(c->calls, 0);
  frames(1);  // 18 frames of 1/60 = 0.3 s exactly: due now, not a frame late
  EXPECT_EQ(c->calls, 1);

  c->invoke("Tick", 0.5f);
  engine->time.timeScale = 0;
  frames(200);
  EXPECT_EQ(c->calls, 1);  // frozen
  engine->time.timeScale = 1;
  frames(30);
  EXPECT_EQ(c->calls, 2);

  c->invoke("Tick", 0.2f);
  c->invoke("Tick", 0.4f);
  EXPECT_TRUE(c->isInvoking("Tick"));
  // One cancel by name drops both pending calls, the one due at 0.2 s and the one at 0.4 s.
  c->cancelInvoke("Tick");
  EXPECT_FALSE(c->isInvoking("Tick"));
  frames(60);
  EXPECT_EQ(c->calls, 2);
}

// Calls due in the same frame, where the first cancels the second: on its own component, on
// another one, or cancels and schedules it again (which then runs once, later).
struct Canceller : Component {
  // Null means that First acts on its own component.
  Component* other = nullptr;
  bool reschedule = false;
  // Must be set before First or Second runs, since both write to it unchecked. Two components can
  // share one list, which then shows their calls in the order they ran.
  std::vector<std::string>* ran = nullptr;
  Canceller() {
    expose("First", [this] {
      ran->push_back("First");
      Component* t = other ? other : this;
      t->cancelInvoke("Second");
      // Scheduled from inside the pass that is running, so it must wait for its own 0.5 s and not
      // take the place of the call just cancelled.
      if (reschedule) t->invoke("Second", 0.5f);
    });
    expose("Second", [this] { ran->push_back("Second"); });
  }
};

// First and Second fall due together, and First, scheduled earlier, runs first. Cancelling has to
// reach a call that is already due in the same pass, not just those still waiting.
TEST_F(EngineCore, CallCancelledByAnEarlierCallOfTheSamePassDoesNotRun) {
  struct Case {
    const char* name;
    bool onOther;
    bool reschedule;
    std::vector<std::string> afterPass, afterLater;
  };
  const Case cases[] = {
      {"own component", false, false, {"First"}, {"First"}},
      {"other component", true, false, {"First"}, {"First"}},
      {"cancelled then scheduled again", false, true, {"First"}, {"First", "Second"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> ran;
    auto* a = engine->scene().create("a")->addComponent<Canceller>();
    auto* b = engine->scene().create("b")->addComponent<Canceller>();
    a->ran = b->ran = &ran;
    a->reschedule = c.reschedule;
    if (c.onOther) a->other = b;
    Component* target = c.onOther ? static_cast<Component*>(b) : a;
    frames(1);
    a->invoke("First", 0.1f);
    target->invoke("Second", 0.1f);  // same moment, scheduled after First
    // 0.1 s is six frames, so the seventh leaves room for rounding and is still far from the 0.5 s
    // of the rescheduled call.
    frames(7);                       // 0.1 s has passed: both were due in one pass
    EXPECT_EQ(ran, c.afterPass);
    frames(60);
    EXPECT_EQ(ran, c.afterLater);
    // Both objects are removed before the next case, because ran is local to this turn of the loop
    // and they hold a pointer to it.
    engine->scene().destroy(a->gameObject());
    engine->scene().destroy(b->gameObject());
    frames(1);
  }
}

// A component that says it has no per-frame step is left out of the update pass.
struct Stepper : Component {
  bool wants;
  int steps = 0;
  explicit Stepper(bool w) : wants(w) {}
  // Where this returns false, the engine does not call update at all, so work put there would
  // silently never run.
  bool wantsUpdate() const override { return wants; }
  void update() override { ++steps; }
};

TEST_F(EngineCore, UpdatePassSkipsComponentsThatWantNoUpdate) {
  auto* on = engine->scene().create("on")->addComponent<Stepper>(true);
  auto* off = engine->scene().create("off")->addComponent<Stepper>(false);
  frames(3);
  EXPECT_EQ(on->steps, 3);
  EXPECT_EQ(off->steps, 0);
}

// Both routines wait half a second between steps. In the 60 frames at scale 0 the unscaled one
// takes two more steps and the scaled one none, and 30 frames at scale 1 then give the scaled one
// its second.
TEST_F(EngineCore, RoutinesScaledVersusUnscaled) {
  GameObject* o = engine->scene().create("o");
  auto* scaled = o->addComponent<Counter>();
  auto* unscaled = o->addComponent<Counter>();
  frames(1);
  scaled->startRoutine(scaled->loop(), "loop");
  unscaled->startRoutine(unscaled->unscaledLoop(), "u");
  frames(30);
  EXPECT_EQ(scaled->steps, 1);
  EXPECT_EQ(unscaled->steps, 1);
  engine->time.timeScale = 0;
  frames(60);
  EXPECT_EQ(scaled->steps, 1);    // game time stands still
  EXPECT_EQ(unscaled->steps, 3);  // real time does not
  engine->time.timeScale = 1;
  frames(30);
  EXPECT_EQ(scaled->steps, 2);
  // Stops the routine by the name given at startRoutine; the 120 frames after it would otherwise
  // have added four steps.
  scaled->stopRoutine("loop");
  frames(120);
  EXPECT_EQ(scaled->steps, 2);
  EXPECT_EQ(scaled->runningRoutines(), 0);
}

// An unknown name is refused with a false result. Destroying the object ends its routine too, so
// the coroutine is never resumed on a component that is gone.
TEST_F(EngineCore, RoutineStartedByNameAndEndedWithItsObject) {
  auto& sc = engine->scene();
  GameObject* o = sc.create("o");
  auto* c = o->addComponent<Counter>();
  frames(1);
  ASSERT_TRUE(c->startRoutine("loop"));
  EXPECT_FALSE(c->startRoutine("nope"));
  // One frame more than the 30 of the first wait, and well short of the second.
  frames(31);
  EXPECT_EQ(c->steps, 1);
  Ref<Counter> weak(c);
  sc.destroy(o);
  frames(1);
  EXPECT_FALSE(weak);
  frames(120);  // nothing resumes a freed routine (ASan would tell)
}

// Deactivation drops the routines at once, without waiting for a frame, and activation does not
// bring them back: a live loop would have made two steps in the last 60 frames.
TEST_F(EngineCore, DeactivationStopsRoutines) {
  GameObject* o = engine->scene().create("o");
  auto* c = o->addComponent<Counter>();
  frames(1);
  c->startRoutine("loop");
  o->setActive(false);
  EXPECT_EQ(c->runningRoutines(), 0);
  o->setActive(true);
  frames(60);
  EXPECT_EQ(c->steps, 0);
}

struct FirstStep : Component {
  int before = 0, after = 0;
  Routine r() {
    ++before;
    co_await NextFrame();
    ++after;
  }
};

// startRoutine runs the body up to its first co_await before it returns, so code ahead of that
// point takes effect in the caller's own frame.
TEST_F(EngineCore, FirstStepOfARoutineRunsInsideTheCall) {
  auto* c = engine->scene().create("o")->addComponent<FirstStep>();
  c->startRoutine(c->r());
  EXPECT_EQ(c->before, 1);
  EXPECT_EQ(c->after, 0);
  frames(1);
  EXPECT_EQ(c->after, 1);
}

struct EndOfFrameProbe : Component {
  std::vector<std::string>* out;
  explicit EndOfFrameProbe(std::vector<std::string>* o) : out(o) {}
  void update() override { out->push_back("update"); }
  Routine r() {
    co_await WaitForEndOfFrame();
    out->push_back("end");
  }
};

TEST_F(EngineCore, EndOfFrameRoutineRunsAfterUpdates) {
  std::vector<std::string> seen;
  auto* c = engine->scene().create("o")->addComponent<EndOfFrameProbe>(&seen);
  frames(1);
  // Drops the update of the frame before, so the list holds exactly one frame.
  seen.clear();
  // The body runs to its wait right here, and the rest comes in the next frame, once the update
  // has been noted.
  c->startRoutine(c->r());
  frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"update", "end"}));
}

struct Talker : Component {
  int heard = 0;
  Talker() {
    expose("Hello", [this] { ++heard; });
  }
};

// A message goes to both Talkers, not just the first. The Counter has no "Hello" and is passed
// over, and the result is false only when no component answers.
TEST_F(EngineCore, MessagesByNameReachEveryHandlerAndDropOthers) {
  GameObject* o = engine->scene().create("o");
  auto* a = o->addComponent<Talker>();
  auto* b = o->addComponent<Talker>();
  o->addComponent<Counter>();
  EXPECT_TRUE(o->sendMessage("Hello"));
  EXPECT_EQ(a->heard + b->heard, 2);
  EXPECT_FALSE(o->sendMessage("Nobody"));
}

// loadSceneNow switches at once, whereas loadScene only asks: the scene is still A until the next
// frame. A time scale of 0 neither holds up the load nor outlives it.
TEST_F(EngineCore, SceneLoadAtNextFrameKeepsPersistentObjectsAndResetsTimeScale) {
  engine->registerScene("A", [](Scene& s) { s.create("a"); });
  engine->registerScene("B", [](Scene& s) { s.create("b"); });
  engine->loadSceneNow("A");
  GameObject* keeper = engine->scene().create("keeper");
  // Carries the object over to B, while "a", without it, is freed and its weak reference goes
  // empty.
  keeper->persistent = true;
  Ref<GameObject> a(engine->scene().find("a"));
  engine->time.timeScale = 0;
  engine->loadScene("B");
  EXPECT_EQ(engine->scene().name(), "A");
  frames(1);
  EXPECT_EQ(engine->scene().name(), "B");
  EXPECT_FALSE(a);
  EXPECT_NE(engine->scene().find("keeper"), nullptr);
  EXPECT_NE(engine->scene().find("b"), nullptr);
  EXPECT_EQ(engine->time.timeScale, 1.0f);
  // Ids: scene objects count from 1 in creation order, survivors below zero.
  EXPECT_EQ(engine->scene().find("b")->id(), 1);
  EXPECT_LT(engine->scene().find("keeper")->id(), 0);
}

// The child's (1, 0) is scaled to (2, 0), turned by 90 degrees to (0, 2), then moved by (2, 1) to
// (2, 3). setPosition has to undo the same steps to find the local place.
TEST_F(EngineCore, TransformsFollowParents) {
  auto& sc = engine->scene();
  GameObject* p = sc.create("p");
  p->localPosition = {2, 1, 0};
  p->localScale = {2, 2, 1};
  p->localRotation = 90;
  GameObject* c = sc.create("c", p);
  c->localPosition = {1, 0, 0};
  Vec3 w = c->position();
  EXPECT_NEAR(w.x, 2, 1e-5);
  EXPECT_NEAR(w.y, 3, 1e-5);
  c->setPosition({0, 0, 0});
  EXPECT_NEAR(c->position().x, 0, 1e-5);
  EXPECT_NEAR(c->position().y, 0, 1e-5);
}

// The empty reference throws in every update. The engine turns that into a log line and goes on,
// and of the ten equal errors it logs just three, so a hook failing each frame cannot flood the
// log.
TEST_F(EngineCore, MissingReferenceInAHookIsOneLogLineNotACrash) {
  struct Broken : Component {
    Ref<GameObject> target;
    void update() override { target->setActive(true); }
  };
  engine->scene().create("o")->addComponent<Broken>();
  frames(10);
  int lines = 0;
  for (auto& l : engine->logLines())
    if (l.rfind("error:", 0) == 0) ++lines;
  EXPECT_EQ(lines, 3);  // capped per distinct problem
}

// With int arguments the upper bound is left out, with float ones it may be drawn. An empty int
// range such as (3, 3) gives its lower bound, and equal seeds give equal draws, which replaying a
// run depends on.
TEST(RandomDraws, IntegerExcludesUpperRealIncludesBothEnds) {
  Random r;
  r.seed(7);
  bool sawLow = false;
  for (int i = 0; i < 2000; ++i) {
    int v = r.range(15, 25);
    ASSERT_GE(v, 15);
    ASSERT_LT(v, 25);
    sawLow |= v == 15;
    float f = r.range(0.5f, 1.0f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(r.range(3, 3), 3);
  Random a, b;
  a.seed(42);
  b.seed(42);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

// Numbers are cut to seven significant digits: 0.1f + 0.2f reads 0.3 and a third has seven 3s.
// 1234567 still fits and is written plainly, 12345678 does not and turns to exponent form, and
// minus zero loses its sign.
TEST(NumberText, GeneralFormOfFloats) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {300.0f, "300"},
      {0.5f, "0.5"},
      {57.8f, "57.8"},
      {1234567.0f, "1234567"},
      {0.1f + 0.2f, "0.3"},
      {-2.5f, "-2.5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {12345678.0f, "1.234568E+07"},
      {200.05f, "200.05"},
      {1.0f / 3, "0.3333333"},
  };
  for (auto& c : cases) EXPECT_EQ(numText(c.v), c.text) << c.v;
  EXPECT_EQ(numText(57), "57");
  EXPECT_EQ(numText(-3), "-3");
}

}  // namespace

namespace eng {
namespace {

// The log the report reads keeps the latest lines; hours of fighting must not fill memory.
TEST(EngineLog, KeepsTheMostRecentLinesAndCountsAll) {
  auto engine = testing_engines::quietEngine();
  const int lines = 5000;
  for (int i = 0; i < lines; ++i) engine->log("line " + std::to_string(i));
  // Counts every line ever logged, the dropped ones too, so it differs from the size of the kept
  // list.
  EXPECT_EQ(engine->logCount(), lines);
  ASSERT_LT(engine->logLines().size(), static_cast<size_t>(lines));
  // The exact limit is left open: fewer than the 5000 written, but at least the last 1000.
  EXPECT_GE(engine->logLines().size(), 1000u);
  EXPECT_EQ(engine->logLines().back(), "line 4999");
  // No other line contains this text, as no later number starts with 0, so finding it would mean
  // the oldest line was kept.
  EXPECT_FALSE(engine->logContains("line 0"));
}

}  // namespace
}  // namespace eng
