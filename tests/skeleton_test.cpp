/*
 * Tests the path from skeleton data to a finished pose. Builder calls fill a SkeletonData, an
 * AnimationState plays its animations on numbered tracks, update moves time forward and fires the
 * start, end and complete listeners, and apply writes the result into a Pose. The event tests
 * share a fixture that logs these events as text and steps time in sixtieths of a second, so they
 * can check the order of events and the frame of each completion. Later tests check interpolation,
 * parent and child transforms, how the builders treat bad input, and the separate
 * AnimationStatePlayer.
 */
#include "engine/animation/skeleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace eng {
namespace {

using Log = std::vector<std::string>;

// A three-bone arm with one sprite, and the animations the event tests play.
SkeletonData makeArm() {
  SkeletonData d;
  d.name = "arm";
  // Each bone's position is relative to its parent, so at rest the arm sits at x = 10 and the hand
  // at x = 20. The name "arm" serves for both a bone and a slot, which are looked up separately.
  d.bone("root", "", {0, 0})
      .bone("arm", "root", {10, 0}, 0, 10)
      .bone("hand", "arm", {10, 0}, 0, 4)
      .slot("arm", "arm", "arm.png", {10, 4}, {5, 0})
      .slot("glow", "hand", "glow.png", {6, 6});
  // Rotation rises evenly from 0 to its last key, so the expected angles below follow from the
  // time alone: this one turns 90 degrees per second, and "loop" turns 60.
  d.animation("once", 1.0f).rotate("arm", 0, 0).rotate("arm", 1.0f, 90);
  d.animation("loop", 0.5f).rotate("arm", 0, 0).rotate("arm", 0.5f, 30);
  d.animation("norskill1", 0.5f).rotate("arm", 0, 0).rotate("arm", 0.5f, 45);
  d.animation("norrun", 0.4f).rotate("arm", 0, 0).rotate("arm", 0.4f, 20);
  return d;
}

class SkeletonEventsTest : public ::testing::Test {
 protected:
  // These listeners are registered before a test adds its own, and the logs expected below rely on
  // them running first.
  SkeletonEventsTest() : state(data) {
    state.onStart([this](TrackEntry& e, int t) {
      log.push_back("start " + e.name() + "@" + std::to_string(t));
    });
    state.onEnd([this](TrackEntry& e, int t) {
      log.push_back("end " + e.name() + "@" + std::to_string(t));
    });
    state.onComplete([this](TrackEntry& e, int t, int n) {
      log.push_back("complete " + e.name() + "@" + std::to_string(t) + " #" + std::to_string(n));
      // Notes the step in which the completion fired, so tests can check the timing as well as the
      // order.
      completeFrames.push_back(frame);
    });
  }
  // Plays `frames` steps of 1/60 s.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      // Counted before the update, so events of the first step carry frame 1.
      ++frame;
      state.update(1.0f / 60);
    }
  }
  // Applies the state at its present time without moving it on, so it can be called between steps.
  // The angle is the arm's own, without that of its parent.
  float armRotation() {
    state.apply(pose);
    return pose.local[data.boneIndex("arm")].rotation;
  }

  // Declared before `state` because members are initialised in declaration order and the
  // constructor passes `data` to `state`.
  SkeletonData data = makeArm();
  AnimationState state;
  Pose pose;
  Log log;
  std::vector<int> completeFrames;
  int frame = 0;
};

TEST_F(SkeletonEventsTest, NonLoopingCompletesOnceThenHoldsItsLastPose) {
  state.setAnimation(0, "once", false);
  EXPECT_EQ(log, (Log{"start once@0"}));  // start fires inside setAnimation
  run(180);
  EXPECT_EQ(log, (Log{"start once@0", "complete once@0 #1"}));
  // Sixty steps of 1/60 s have to finish a one-second animation on frame 60 itself; rounding in
  // the summed time must not push it to 61. The other 120 frames add no further event.
  EXPECT_EQ(completeFrames, (std::vector<int>{60}));
  EXPECT_EQ(state.currentName(0), "once");
  // A finished one-shot stays on its track, which is what keeps its last pose visible.
  ASSERT_NE(state.current(0), nullptr);
  EXPECT_TRUE(state.entry(0)->complete);
  EXPECT_NEAR(armRotation(), 90.0f, 1e-4f);
}

TEST_F(SkeletonEventsTest, LoopingCompletesAtEveryLoopEndWithRisingCount) {
  state.setAnimation(0, "loop", true);
  run(100);
  EXPECT_EQ(
      log, (Log{"start loop@0", "complete loop@0 #1", "complete loop@0 #2", "complete loop@0 #3"}));
  // A loop of 0.5 s lasts 30 frames, so 100 frames pass three loop ends and leave 10 frames over.
  EXPECT_EQ(completeFrames, (std::vector<int>{30, 60, 90}));
  EXPECT_EQ(state.entry(0)->loopCount, 3);
  // 100 frames = 1/6 s into the fourth loop: 30 deg * (1/6) / 0.5.
  EXPECT_NEAR(armRotation(), 10.0f, 0.01f);
}

TEST_F(SkeletonEventsTest, BigStepFiresOneCompletePerLoopEndInOrder) {
  state.setAnimation(0, "loop", true);
  // 1.3 s passes the loop ends at 0.5 and 1.0 in one call. The remaining 0.3 s gives 30 * 0.3 /
  // 0.5 = 18 degrees.
  state.update(1.3f);
  EXPECT_EQ(log, (Log{"start loop@0", "complete loop@0 #1", "complete loop@0 #2"}));
  EXPECT_NEAR(armRotation(), 18.0f, 0.01f);  // 0.3 s into the third loop
  // Brings the total to 1.5 s, right on the third loop end, so the event must fire and the angle
  // must read 0 and not 30.
  state.update(0.2f);
  EXPECT_EQ(log.back(), "complete loop@0 #3");
  EXPECT_EQ(log.size(), 4u);
  EXPECT_NEAR(armRotation(), 0.0f, 0.01f);  // wrapped to the loop start
}

TEST_F(SkeletonEventsTest, AbsurdStepsNeitherHangNorFloodListeners) {
  state.setAnimation(0, "loop", true);
  // Steps that are not a number, negative or infinite are ignored completely: the track time stays
  // at 0 and the log keeps just its start line.
  for (float dt : {std::nanf(""), -1.0f, std::numeric_limits<float>::infinity()}) state.update(dt);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(state.entry(0)->trackTime, 0.0);
  state.update(1e30f);  // e.g. the first frame after a week in the background
  // A step this long covers far more loop ends than the cap. The count stops at the cap along with
  // the events, so the last number logged and loopCount still agree.
  EXPECT_EQ(state.entry(0)->loopCount, AnimationState::kMaxCompletesPerUpdate);
  EXPECT_EQ(log.size(), 1u + AnimationState::kMaxCompletesPerUpdate);
  EXPECT_EQ(log.back(),
            "complete loop@0 #" + std::to_string(AnimationState::kMaxCompletesPerUpdate));
}

TEST_F(SkeletonEventsTest, ReplacingEndsTheOldOneBeforeStartingTheNew) {
  state.setAnimation(0, "loop", true);
  run(12);  // mid-loop, no loop end reached
  state.setAnimation(0, "once", false);
  EXPECT_EQ(log, (Log{"start loop@0", "end loop@0", "start once@0"}));
  EXPECT_EQ(state.currentName(0), "once");

  // A one-shot that already finished only says end when replaced; its complete came earlier.
  log.clear();
  // 70 frames go past the end at frame 60, so the completion is logged before the replacement.
  run(70);
  state.setAnimation(0, "loop", true);
  EXPECT_EQ(log, (Log{"complete once@0 #1", "end once@0", "start loop@0"}));

  // Same name again restarts it as a new entry.
  log.clear();
  run(6);
  state.setAnimation(0, "loop", true);
  EXPECT_EQ(log, (Log{"end loop@0", "start loop@0"}));
  // The six frames played before the restart do not carry over into the new entry.
  EXPECT_EQ(state.entry(0)->trackTime, 0.0);
}

TEST_F(SkeletonEventsTest, CompleteHandlerMaySwitchToTheNextAnimation) {
  // What the game does: the skill one-shot hands over to the run loop.
  state.onComplete([this](TrackEntry& e, int track, int) {
    if (e.name() == "norskill1") state.setAnimation(track, "norrun", true);
  });
  state.setAnimation(0, "norskill1", false);
  run(30);
  EXPECT_EQ(log, (Log{"start norskill1@0", "complete norskill1@0 #1", "end norskill1@0",
                      "start norrun@0"}));
  EXPECT_EQ(state.currentName(0), "norrun");
  // The new entry starts counting from zero and does not inherit the completion of the skill.
  EXPECT_EQ(state.entry(0)->loopCount, 0);
  run(24);  // 0.4 s of norrun
  EXPECT_EQ(log.back(), "complete norrun@0 #1");
  // 30 frames for the skill plus 24 for 0.4 s of running make 54, so the new entry starts from
  // zero in the frame of the switch.
  EXPECT_EQ(completeFrames, (std::vector<int>{30, 54}));
}

TEST_F(SkeletonEventsTest, StartHandlerReplacingTheEntryKeepsOrderAndReferences) {
  state.onStart([this](TrackEntry& e, int track) {
    if (e.name() == "norskill1") state.setAnimation(track, "norrun", true);
  });
  // The start listener calls setAnimation again before this call has returned. The reference
  // handed back belongs to the entry asked for here, not to the one that replaced it.
  TrackEntry& first = state.setAnimation(0, "norskill1", false);
  EXPECT_EQ(first.name(), "norskill1");  // still readable although already replaced
  EXPECT_TRUE(first.ended);
  EXPECT_EQ(log, (Log{"start norskill1@0", "end norskill1@0", "start norrun@0"}));
  EXPECT_EQ(state.currentName(0), "norrun");
}

TEST_F(SkeletonEventsTest, TimeScaleZeroFreezesPoseAndEvents) {
  state.setAnimation(0, "loop", true);
  // Nine frames are 0.15 s into the loop, with 21 frames left before its end.
  run(9);
  const float before = armRotation();
  state.timeScale = 0;
  run(60 * 60);
  EXPECT_EQ(log, (Log{"start loop@0"}));
  // Exact equality is meant: with a scale of 0 the time must not move at all, even over 3600
  // updates.
  EXPECT_EQ(armRotation(), before);
  state.timeScale = 1;
  // Together with the nine frames before the freeze this makes 30, one full loop, so the frozen
  // frames count for nothing.
  run(21);
  EXPECT_EQ(log.back(), "complete loop@0 #1");
}

TEST_F(SkeletonEventsTest, TimeScaleChangesHowManyFramesUntilComplete) {
  // The animation lasts 1 s, so it needs 60 / scale frames: 60 at normal speed, 15 at four times
  // the speed and 120 at half speed.
  const struct {
    float scale;
    int frame;
  } cases[] = {{1, 60}, {4, 15}, {0.5f, 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    completeFrames.clear();
    // Reset together with the list so that frames count from this case's setAnimation. The run of
    // 200 is longer than the slowest case.
    frame = 0;
    state.timeScale = c.scale;
    state.setAnimation(0, "once", false);
    run(200);
    EXPECT_EQ(completeFrames, (std::vector<int>{c.frame}));
  }
}

TEST_F(SkeletonEventsTest, UnknownAnimationOrTrackLeavesOneProblemAndChangesNothing) {
  state.setAnimation(0, "loop", true);
  // An unknown name still gives back a usable reference: an entry with no animation and an empty
  // name. The track keeps what it was playing, without an end event.
  TrackEntry& bad = state.setAnimation(0, "fly", true);
  EXPECT_EQ(bad.animation, nullptr);
  EXPECT_EQ(bad.name(), "");
  TrackEntry& badTrack = state.setAnimation(-1, "loop", true);
  EXPECT_EQ(badTrack.animation, nullptr);
  ASSERT_EQ(state.problems().size(), 2u);
  EXPECT_NE(state.problems()[0].find("'fly'"), std::string::npos);
  EXPECT_EQ(state.currentName(0), "loop");
  EXPECT_EQ(log, (Log{"start loop@0"}));
  // Asking about a track that was not used, or a negative one, gives an empty name or a null
  // pointer and adds no problem line.
  EXPECT_EQ(state.currentName(5), "");
  EXPECT_EQ(state.current(-3), nullptr);
}

TEST_F(SkeletonEventsTest, TracksRunSideBySideAndTheHigherOneWins) {
  state.setAnimation(0, "loop", true);
  state.setAnimation(1, "once", false);
  run(21);  // 0.35 s: track 0 alone would give 21 deg, track 1 gives 31.5 deg
  EXPECT_EQ(state.currentName(0), "loop");
  EXPECT_EQ(state.currentName(1), "once");
  EXPECT_NEAR(armRotation(), 31.5f, 0.01f);  // replaces track 0's value, does not add to it
  // Clearing fires the end event, and the next pose falls back to track 0, which kept running
  // underneath: 30 * 0.35 / 0.5 = 21 degrees.
  state.clearTrack(1);
  EXPECT_EQ(log, (Log{"start loop@0", "start once@1", "end once@1"}));
  EXPECT_EQ(state.currentName(1), "");
  EXPECT_NEAR(armRotation(), 21.0f, 0.01f);
  run(9);
  EXPECT_EQ(log.back(), "complete loop@0 #1");
}

TEST(SkeletonPoseTest, KeysInterpolateByTheirCurve) {
  SkeletonData d = makeArm();
  const int arm = d.boneIndex("arm");
  const int slot = d.slotIndex("arm");
  d.animation("lin", 1).rotate("arm", 0, 0).rotate("arm", 1, 100);
  d.animation("step", 1).rotate("arm", 0, 0, Curve::stepped()).rotate("arm", 1, 100);
  // The curve given with a key shapes the span from that key to the next one. QuadOut at half time
  // gives 1 - 0.5 * 0.5 = 0.75, so 75 degrees.
  d.animation("quad", 1).rotate("arm", 0, 0, Ease::QuadOut).rotate("arm", 1, 100);
  // BackOut runs past its target before settling. At 0.58 it reaches about 1.10, so the angle is
  // 110 although the last key says 100, and interpolation must not clamp it.
  d.animation("back", 1).rotate("arm", 0, 0, Ease::BackOut).rotate("arm", 1, 100);
  // Keys given out of order land sorted; the middle key splits the span.
  d.animation("three", 1).rotate("arm", 1, 0).rotate("arm", 0, 0).rotate("arm", 0.25f, 40);
  // For "three", 0.625 lies halfway between the keys at 0.25 and 1, and 0.125 halfway between 0
  // and 0.25. Both are half of 40, so 20.
  const struct {
    const char* anim;
    float at, want;
  } cases[] = {
      {"lin", 0.5f, 50},    {"lin", 0.25f, 25},    {"step", 0.5f, 0},
      {"step", 0.99f, 0},   {"quad", 0.5f, 75},    {"back", 0.58f, 110.0f},
      {"three", 0.25f, 40}, {"three", 0.625f, 20}, {"three", 0.125f, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.anim) + " at " + std::to_string(c.at));
    // A fresh state per case starts at time 0, so a single update lands on the time under test.
    AnimationState s(d);
    s.setAnimation(0, c.anim, false);
    s.update(c.at);
    Pose pose;
    s.apply(pose);
    EXPECT_NEAR(pose.local[arm].rotation, c.want, 0.05f);
  }

  // Translation adds to rest, scale multiplies, colour lerps, visibility steps.
  d.bones[arm].scale = {2, 2};
  // Here translate and scale act on the bone named "arm", while color and visible act on the slot
  // of the same name.
  d.animation("mixed", 1)
      .translate("arm", 0, {0, 0})
      .translate("arm", 1, {4, -2})
      .scale("arm", 0, {1, 1})
      .scale("arm", 1, {3, 1})
      .color("arm", 0, {1, 1, 1, 1})
      .color("arm", 1, {0, 0.5f, 1, 0})
      .visible("arm", 0, true)
      .visible("arm", 0.6f, false);
  AnimationState s(d);
  s.setAnimation(0, "mixed", false);
  Pose pose;
  s.update(0.5f);
  s.apply(pose);
  // Half way through, the offset is {2, -1} on a rest position of {10, 0}.
  EXPECT_NEAR(pose.local[arm].position.x, 12.0f, 1e-4f);
  EXPECT_NEAR(pose.local[arm].position.y, -1.0f, 1e-4f);
  // The keyed scale is {2, 1} at half time and multiplies the rest scale {2, 2}, giving {4, 2}.
  EXPECT_NEAR(pose.local[arm].scale.x, 4.0f, 1e-4f);
  EXPECT_NEAR(pose.local[arm].scale.y, 2.0f, 1e-4f);
  EXPECT_NEAR(pose.slots[slot].color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(pose.slots[slot].color.g, 0.75f, 1e-4f);
  EXPECT_NEAR(pose.slots[slot].color.a, 0.5f, 1e-4f);
  EXPECT_TRUE(pose.slots[slot].visible);
  // Moves from 0.5 to 0.7 and so past the visibility key at 0.6. Before that key the earlier value
  // holds.
  s.update(0.2f);
  s.apply(pose);
  EXPECT_FALSE(pose.slots[slot].visible);
}

TEST(SkeletonPoseTest, ChildrenFollowTheirParentsRotationAndScale) {
  SkeletonData d = makeArm();
  // A single key at time 0 holds from the start, so the pose can be applied without an update.
  d.animation("turn", 1).rotate("root", 0, 90).rotate("arm", 0, 90);
  AnimationState s(d);
  s.setAnimation(0, "turn", false);
  Pose pose;
  s.apply(pose);
  const WorldTransform& arm = pose.world[d.boneIndex("arm")];
  const WorldTransform& hand = pose.world[d.boneIndex("hand")];
  // Root turned 90: the arm sits straight up; the arm's own 90 points the hand left.
  EXPECT_NEAR(arm.position.x, 0.0f, 1e-4f);
  EXPECT_NEAR(arm.position.y, 10.0f, 1e-4f);
  // 180 and -180 degrees are the same direction, so the sign is left open.
  EXPECT_NEAR(std::abs(arm.rotation), 180.0f, 1e-3f);
  EXPECT_NEAR(hand.position.x, -10.0f, 1e-4f);
  EXPECT_NEAR(hand.position.y, 10.0f, 1e-4f);
  EXPECT_NEAR(std::abs(hand.rotation), 180.0f, 1e-3f);
  const WorldTransform sprite = pose.slotWorld(d, d.slotIndex("arm"));
  // The slot sits 5 units along the arm. The arm points left from {0, 10}, which puts the sprite
  // at {-5, 10}.
  EXPECT_NEAR(sprite.position.x, -5.0f, 1e-4f);
  EXPECT_NEAR(sprite.position.y, 10.0f, 1e-4f);

  // A scaled parent stretches where its children sit, and hands the scale down.
  d.bones[0].scale = {2, 3};
  Pose rest;
  // Rest values fill the local transforms first, and updateWorld then combines them from parent to
  // child, so the order matters.
  rest.setToRest(d);
  rest.updateWorld(d);
  // The root's x scale of 2 puts the arm at 20 and adds another 2 * 10 for the hand, which makes
  // 40.
  EXPECT_NEAR(rest.world[d.boneIndex("hand")].position.x, 40.0f, 1e-4f);
  EXPECT_NEAR(rest.world[d.boneIndex("hand")].scale.x, 2.0f, 1e-4f);
  EXPECT_NEAR(rest.world[d.boneIndex("hand")].scale.y, 3.0f, 1e-4f);
  EXPECT_NEAR(rest.world[d.boneIndex("hand")].rotation, 0.0f, 1e-4f);
}

TEST(SkeletonDataTest, BuildersReportBadNamesOnceAndKeepGoing) {
  SkeletonData d;
  d.name = "hero";
  d.bone("root", "", {})
      .bone("leg", "hip", {0, -5})               // unknown parent: hangs off the root
      .bone("root", "", {})                      // duplicate
      .slot("boot", "foot", "boot.png", {4, 4})  // unknown bone
      .slot("leg", "leg", "leg.png", {4, 10})
      .slot("back", "root", "cape.png", {8, 12});
  // Moves the cape behind the leg although its slot was added later. drawOrder() returns slot
  // indices from back to front, so index 1 comes before index 0.
  d.findSlot("back")->drawOrder = -1;
  d.animation("kick", 0.2f).rotate("leg", 0.1f, 10);
  d.animation("kick", 0.5f).rotate("foot", 0.1f, 30).rotate("leg", 2.0f, 30);  // redefined
  // In order: the parent 'hip', the second root, the slot on 'foot', the second 'kick', the key on
  // 'foot' and the key at 2.0, which lies past the end at 0.5.
  ASSERT_EQ(d.problems.size(), 6u);
  EXPECT_NE(d.problems[0].find("'hip'"), std::string::npos);
  EXPECT_NE(d.problems[2].find("'foot'"), std::string::npos);
  EXPECT_NE(d.problems[3].find("'kick'"), std::string::npos);
  // The leg survives its unknown parent and becomes a bone without one, while the duplicate root
  // and the slot on a missing bone are left out.
  EXPECT_EQ(d.bones.size(), 2u);
  EXPECT_EQ(d.bones[1].parent, -1);
  EXPECT_EQ(d.slots.size(), 2u);
  EXPECT_EQ(d.drawOrder(), (std::vector<int>{1, 0}));
  // The out-of-range key was clamped to the end, not dropped.
  const Animation* kick = d.findAnimation("kick");
  ASSERT_NE(kick, nullptr);
  EXPECT_EQ(d.animations.size(), 1u);
  EXPECT_EQ(kick->duration, 0.5f);
  // The second definition replaces the first, so the earlier key at 0.1 is gone and the clamped
  // key comes first.
  ASSERT_EQ(kick->bones.size(), 1u);
  EXPECT_EQ(kick->bones[0].rotation[0].time, 0.5f);
}

TEST(StatePlayerTest, PlaysLoopsHoldsAndRestarts) {
  AnimationStatePlayer p;
  p.addState("idle", 1.0f, true);
  p.addState("hit", 0.5f, false);
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(p.currentState(), "");

  ASSERT_TRUE(p.play("idle"));
  p.update(0.25f);
  EXPECT_NEAR(p.normalizedTime(), 0.25f, 1e-5f);
  // 1.25 s into a one-second looping state is 0.25 of the way through the second round.
  p.update(1.0f);
  EXPECT_NEAR(p.normalizedTime(), 0.25f, 1e-5f);  // wrapped
  EXPECT_TRUE(p.isPlaying());

  ASSERT_TRUE(p.play("hit"));
  EXPECT_EQ(p.normalizedTime(), 0.0f);
  p.update(0.3f);
  EXPECT_NEAR(p.normalizedTime(), 0.6f, 1e-5f);
  // 0.6 s is past the 0.5 s length, so the time stops at exactly 1. The state stops playing but
  // keeps its name.
  p.update(0.3f);
  EXPECT_EQ(p.normalizedTime(), 1.0f);
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(p.currentState(), "hit");

  p.play("hit");  // restarts even the same state
  EXPECT_TRUE(p.isPlaying());
  EXPECT_EQ(p.normalizedTime(), 0.0f);
  EXPECT_TRUE(p.problems().empty());
}

TEST(StatePlayerTest, UnknownStateLeavesOneProblemAndPlaysNothing) {
  AnimationStatePlayer p;
  p.addState("idle", 1.0f, true);
  // A refused name changes nothing, so a player that has not started yet remains without a state.
  EXPECT_FALSE(p.play("dance"));
  ASSERT_EQ(p.problems().size(), 1u);
  EXPECT_NE(p.problems()[0].find("'dance'"), std::string::npos);
  EXPECT_FALSE(p.isPlaying());
  EXPECT_EQ(p.currentState(), "");

  p.play("idle");
  p.update(0.5f);
  EXPECT_FALSE(p.play("dance"));
  // The same wrong name is reported again, one line per failed call.
  EXPECT_EQ(p.problems().size(), 2u);
  EXPECT_EQ(p.currentState(), "idle");  // what was playing carries on
  EXPECT_TRUE(p.isPlaying());
  EXPECT_NEAR(p.normalizedTime(), 0.5f, 1e-5f);
}

}  // namespace
}  // namespace eng
