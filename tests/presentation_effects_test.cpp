// Camera shake, scrolling background, the boss announcement panel and the small effect
// behaviours of the effect templates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "param_names.h"
#include "presentation/bg_move.h"
#include "presentation/camera_effect.h"
#include "presentation/effect_behaviours.h"
#include "presentation/panel_eff_control.h"
#include "state/world.h"
#include "test_engines.h"

using namespace eng;
using game::CameraEffect;
using game::PlayerControl;

namespace {

// One simulated frame. Time-based tests turn seconds into frame counts with it, so 0.5 s is 30
// frames and 2.5 s is 150; changing it shifts the expected counts below.
constexpr float kDt = 1.0f / 60;

// Gives each test its own engine, standing in an empty scene. State held in game::world() does not
// belong to that engine, so SetUp has to put back whatever the tests here change in it.
class PresentationEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = testing_engines::quietEngine();
    // Some tests set this to true and leave it so; without the reset, a scrolling test that ran
    // after one of them would find its tiles standing still.
    game::world().run.die = false;
    engine->registerScene("empty", [](Scene&) {});
    // Only a destination for the test that leaves a scene while the panel has time frozen.
    engine->registerScene("other", [](Scene&) {});
    engine->loadSceneNow("empty");
  }
  void TearDown() override { engine.reset(); }
  // dt is the real frame length, before timeScale. A frozen game therefore still runs n frames
  // here, which is what the panel tests count.
  void frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) engine->frame(dt);
  }
  Scene& scene() { return engine->scene(); }
  std::unique_ptr<Engine> engine;
};

// ---- camera shake -------------------------------------------------------------------------------

struct Shaker {
  GameObject* cam;
  CameraEffect* fx;
};
// The default rest position is off zero on x and y, so an offset added to the rest position can be
// told from one written as an absolute position.
Shaker makeShaker(Scene& s, Vec3 at = {1, 2, -10}) {
  auto* cam = s.create("Main Camera");
  cam->localPosition = at;
  return {cam, cam->addComponent<CameraEffect>()};
}

TEST_F(PresentationEffects, TheLastShakerCreatedIsTheInstance) {
  auto a = makeShaker(scene());
  EXPECT_EQ(game::world().cameraEffect.get(), a.fx);
  auto b = makeShaker(scene());
  EXPECT_EQ(game::world().cameraEffect.get(), b.fx);
}

// The shake lasts 0.5 s, or 30 frames. The loop looks at the camera before stepping, so its first
// look comes straight after ShakeCam and its last after 28 frames, while the shake is still
// running.
TEST_F(PresentationEffects, AShakeMovesAroundTheRestPositionAndReturnsExactly) {
  auto s = makeShaker(scene());
  frames(1);
  s.fx->ShakeCam(0.5f, 0.2f);
  EXPECT_TRUE(s.fx->isShaking);
  bool moved = false;
  for (int i = 0; i < 29; ++i) {
    Vec3 p = s.cam->position();
    EXPECT_LE(std::fabs(p.x - 1), 0.2f + 1e-5f);
    EXPECT_LE(std::fabs(p.y - 2), 0.2f + 1e-5f);
    EXPECT_EQ(p.z, -10);
    moved |= p.x != 1 || p.y != 2;
    s.cam->localPosition = {5, 5, -10};  // movement during a shake is discarded
    frames(1);
  }
  EXPECT_TRUE(moved);
  // With the 29 frames of the loop this makes 31, one past the nominal 30.
  frames(2);
  EXPECT_FALSE(s.fx->isShaking);
  EXPECT_EQ(s.cam->position(), (Vec3{1, 2, -10}));
}

TEST_F(PresentationEffects, TheLastQuarterFadesOutLinearly) {
  auto s = makeShaker(scene());
  frames(1);
  // 80 frames of 1/60: step k has percentComplete k/80.
  s.fx->ShakeCam(80.0f / 60, 1.0f);
  // The position is read before the frame is stepped, so k = 1 is the state ShakeCam itself leaves
  // behind and k = 80 is seen after 79 frames.
  for (int k = 1; k <= 80; ++k) {
    Vec3 d = s.cam->position() - Vec3{1, 2, -10};
    float pc = k / 80.0f;
    // Full magnitude up to three quarters of the way, then a straight line to zero: k = 60 gives 1
    // - 0 = 1, k = 70 gives 1 - 0.5 = 0.5, and k = 80 gives 0. The offset is random-like within
    // that limit, so only the bound can be checked.
    float bound = 1 - std::clamp(4 * pc - 3, 0.0f, 1.0f);
    EXPECT_LE(std::fabs(d.x), bound + 1e-4f) << k;
    EXPECT_LE(std::fabs(d.y), bound + 1e-4f) << k;
    if (k == 70) {  // 0.875: at most half the magnitude
      EXPECT_LE(std::fabs(d.x), 0.5f + 1e-4f);
      EXPECT_LE(std::fabs(d.y), 0.5f + 1e-4f);
    }
    frames(1);
  }
}

// The first shake takes 15 frames and 5 + 11 = 16 are run. Had the second call restarted or
// extended it, isShaking would still be set, as 5 s needs 300 frames.
TEST_F(PresentationEffects, ASecondShakeDuringOneChangesNothingALaterOneStartsAfresh) {
  auto s = makeShaker(scene());
  frames(1);
  s.fx->ShakeCam(0.25f, 0.1f);
  frames(5);
  s.fx->ShakeCam(5.0f, 3.0f);  // ignored: neither restarted nor extended
  EXPECT_LE(std::fabs(s.cam->position().x - 1), 0.1f + 1e-5f);
  frames(11);
  EXPECT_FALSE(s.fx->isShaking);
  EXPECT_EQ(s.cam->position(), (Vec3{1, 2, -10}));
  // Moved while no shake is running, so this becomes the new rest position: the next shake must
  // return here and not to where the camera was created.
  s.cam->localPosition = {3, 0, -10};
  s.fx->ShakeCam(0.25f, 0.1f);
  frames(20);
  EXPECT_EQ(s.cam->position(), (Vec3{3, 0, -10}));
}

// Durations too short to show any movement. With framesShaking 0, isShaking is already clear when
// ShakeCam returns; 0.005 s is less than one frame, so the flag stays up until the next one.
struct ShortShake {
  float duration;
  int framesShaking;  // frames after the call until isShaking clears
};
class ShortShakes : public PresentationEffects, public ::testing::WithParamInterface<ShortShake> {};

// The magnitude is a full unit, so even a single applied offset would show against the exact
// comparison of positions.
TEST_P(ShortShakes, MoveNothing) {
  auto s = makeShaker(scene());
  frames(1);
  s.fx->ShakeCam(GetParam().duration, 1.0f);
  EXPECT_EQ(s.cam->position(), (Vec3{1, 2, -10}));
  EXPECT_EQ(s.fx->isShaking, GetParam().framesShaking > 0);
  frames(GetParam().framesShaking);
  EXPECT_FALSE(s.fx->isShaking);
  EXPECT_EQ(s.cam->position(), (Vec3{1, 2, -10}));
}

INSTANTIATE_TEST_SUITE_P(PresentationEffects, ShortShakes,
                         ::testing::Values(ShortShake{0, 0}, ShortShake{-1, 0},
                                           ShortShake{0.005f, 1}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in a parameter's
                           // name, and each name must be unique, so a raw "-1" or "0.005" could
                           // not be used.
                           return "Duration" + numberName(info.param.duration);
                         });

// Unlike the background tiles, this camera ignores run.die: 60 frames at 2 units per second still
// bring it to x = 2.
TEST_F(PresentationEffects, TheMovingCameraTravelsAtItsSpeedEvenAfterTheRun) {
  auto* cam = scene().create("cam");
  cam->addComponent<game::CameraControll>(2.0f);
  game::world().run.die = true;
  frames(60);
  EXPECT_NEAR(cam->position().x, 2.0f, 1e-3);
}

// ---- background ---------------------------------------------------------------------------------

struct JumpCase {
  // An expectX equal to x means that no jump is expected, and the test picks its y and z checks by
  // that.
  float x;
  float expectX;
};
class BackgroundJump : public PresentationEffects,
                       public ::testing::WithParamInterface<JumpCase> {};

// Speed is 0, so only the jump can change x. A tile of size 10 moves right by twice its size,
// -10.25 + 20 = 9.75, and only when it is strictly beyond -10; at exactly -10 it stays. A jump
// also replaces z with 0, while a tile that stays keeps its 3.
TEST_P(BackgroundJump, OnlyOnceFurtherLeftThanItsSize) {
  auto* tile = scene().create("tile");
  tile->localPosition = {GetParam().x, 0.7f, 3};
  tile->addComponent<game::bgMove>(0.0f, 10.0f);
  frames(1);
  EXPECT_FLOAT_EQ(tile->localPosition.x, GetParam().expectX);
  if (GetParam().expectX != GetParam().x) {
    EXPECT_FLOAT_EQ(tile->localPosition.y, 0.7f);  // its world y
    EXPECT_FLOAT_EQ(tile->localPosition.z, 0);
  } else {
    EXPECT_FLOAT_EQ(tile->localPosition.z, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(PresentationEffects, BackgroundJump,
                         ::testing::Values(JumpCase{-10, -10}, JumpCase{-9.5f, -9.5f},
                                           JumpCase{-10.25f, 9.75f}, JumpCase{-15, 5}),
                         [](const auto& info) { return "X" + numberName(info.param.x); });

// The world y, 2 + 0.5 = 2.5, is written into the local y, so under this holder the tile ends up
// at world y 4.5. The holder stands at x = 0, so local and world x agree here.
TEST_F(PresentationEffects, TheJumpTakesTheWorldYOfAChildTile) {
  auto* holder = scene().create("holder");
  holder->localPosition = {0, 2, 0};
  auto* tile = scene().create("tile", holder);
  tile->localPosition = {-10.5f, 0.5f, 1};
  tile->addComponent<game::bgMove>(0.0f, 10.0f);
  frames(1);
  EXPECT_FLOAT_EQ(tile->localPosition.x, 9.5f);
  EXPECT_FLOAT_EQ(tile->localPosition.y, 2.5f);
  EXPECT_FLOAT_EQ(tile->localPosition.z, 0);
}

// In 20 s the tiles travel 60 units. A jump is 25.6 long, so each tile wraps twice, and the gap
// has to survive the wraps as well as plain scrolling.
TEST_F(PresentationEffects, TwoTilesScrollWithoutAGapAndStopWhenTheRunEnds) {
  auto* a = scene().create("a");
  auto* b = scene().create("b");
  b->localPosition = {12.8f, 0, 0};
  a->addComponent<game::bgMove>(3.0f, 12.8f);
  b->addComponent<game::bgMove>(3.0f, 12.8f);
  for (int i = 0; i < 60 * 20; ++i) {
    frames(1);
    float gap = std::fabs(a->localPosition.x - b->localPosition.x);
    ASSERT_NEAR(gap, 12.8f, 1e-3) << i;
    // One of the two always covers the view's left edge.
    ASSERT_LE(std::min(a->localPosition.x, b->localPosition.x), 0.0f + 1e-3f);
  }
  game::world().run.die = true;
  Vec3 pa = a->localPosition;
  frames(30);
  EXPECT_EQ(a->localPosition, pa);
}

// ---- boss announcement panel
// ----------------------------------------------------------------------

struct Panel {
  // The holder is what gets shown and hidden; the board below it slides and carries the component,
  // and efff is a child of the board.
  GameObject* holder;
  GameObject* board;
  GameObject* efff;
  game::PanelEffControl* pc;
};
// Leaves the panel hidden with its points and efff filled in, so a test starts the sequence by
// activating the holder.
Panel makePanel(Scene& s) {
  auto* canvas = s.create("Canvas");
  canvas->addComponent<UICanvas>();
  auto* holder = s.create("PanelEff", canvas);
  auto* board = s.create("board", holder);
  auto* efff = s.create("efff", board);
  efff->setActive(false);
  auto* pc = board->addComponent<game::PanelEffControl>();
  pc->_startPoint = {640, 1000};
  pc->_targetPoint = {640, 380};
  pc->_endPoint = {640, 1100};
  pc->efff = efff;
  holder->setActive(false);
  return {holder, board, efff, pc};
}

// Frames 1 to 15 slide the board in, 16 to 69 show the effect, the 40-frame slide out ends at 110,
// and frame 111 hides the holder and releases time.
TEST_F(PresentationEffects, ThePanelFreezesTheGameFor111FramesWithItsEffectFrom16To69) {
  auto p = makePanel(scene());
  frames(2);
  p.holder->setActive(true);  // frame 0: as the boss spawner does it
  EXPECT_EQ(engine->time.timeScale, 0);
  EXPECT_EQ(p.board->localPosition, (Vec3{640, 1000, 0}));
  const double frozenAt = engine->time.time;
  for (int f = 1; f <= 111; ++f) {
    frames(1);
    bool effectWanted = f >= 16 && f < 70;
    ASSERT_EQ(p.efff->activeSelf(), effectWanted) << f;
    // Frame 111 is left out because it is the one that ends the freeze; the checks after the loop
    // cover it.
    if (f < 111) {
      ASSERT_EQ(engine->time.timeScale, 0) << f;
      ASSERT_TRUE(p.holder->activeSelf()) << f;
    }
    if (f == 15) {
      EXPECT_NEAR(p.board->localPosition.y, 380, 1e-3);  // the slide in takes 15 frames
    }
    if (f == 110) {
      EXPECT_NEAR(p.board->localPosition.y, 1100, 1e-3);  // the slide out, 40
    }
    if (f == 60) {
      EXPECT_EQ(p.pc->a, 60);
    }
  }
  EXPECT_FALSE(p.holder->activeSelf());
  EXPECT_EQ(engine->time.timeScale, 1);
  EXPECT_FALSE(p.pc->_checka);
  // Exact equality: game time has not moved even during frame 111, although timeScale is already
  // back at 1 by its end.
  EXPECT_EQ(engine->time.time, frozenAt);
}

// At 30 frames per second the 111 frames take 3.7 s instead of 1.85 s, yet the count stays the
// same.
TEST_F(PresentationEffects, ThePanelLastsFramesNotSecondsAtAnyFrameRate) {
  auto p = makePanel(scene());
  frames(1, 1.0f / 30);
  p.holder->setActive(true);
  frames(110, 1.0f / 30);
  EXPECT_TRUE(p.holder->activeSelf());
  frames(1, 1.0f / 30);
  EXPECT_FALSE(p.holder->activeSelf());
  EXPECT_EQ(engine->time.timeScale, 1);
}

TEST_F(PresentationEffects, EnablingThePanelAgainRestartsItFromItsStart) {
  auto p = makePanel(scene());
  frames(1);
  p.holder->setActive(true);
  // Frame 50 lies inside the effect's span of 16 to 69, so hiding the holder now must also switch
  // efff off.
  frames(50);
  p.holder->setActive(false);
  EXPECT_EQ(engine->time.timeScale, 1);  // hidden early: the game does not stay frozen
  EXPECT_FALSE(p.efff->activeSelf());
  p.holder->setActive(true);
  EXPECT_EQ(p.pc->a, 0);
  EXPECT_EQ(p.board->localPosition, (Vec3{640, 1000, 0}));
  EXPECT_EQ(engine->time.timeScale, 0);
  frames(110);
  EXPECT_TRUE(p.holder->activeSelf());
  frames(1);
  EXPECT_FALSE(p.holder->activeSelf());
}

// loadScene only queues the change, so the panel is still frozen when it returns. The frame that
// switches scenes restores timeScale, and the one after it shows that time really moves on.
TEST_F(PresentationEffects, ASceneLoadDuringThePanelStartsTheNextSceneUnfrozen) {
  auto p = makePanel(scene());
  frames(1);
  p.holder->setActive(true);
  frames(30);
  ASSERT_EQ(engine->time.timeScale, 0);
  engine->loadScene("other");  // as Escape does, at the start of the next frame
  const double before = engine->time.time;
  frames(1);
  EXPECT_EQ(engine->scene().name(), "other");
  EXPECT_EQ(engine->time.timeScale, 1);
  frames(1);
  EXPECT_GT(engine->time.time, before);
}

// ---- effect behaviours
// ------------------------------------------------------------------------------

struct ModeCase {
  PlayerControl::kaltor mode;
  Color color;
};
class ModeColours : public PresentationEffects, public ::testing::WithParamInterface<ModeCase> {};

// Both effects are built inactive and switched on last, with the mode already set, because the
// colour is picked up on enabling. The beam is a child of the hero but the sparks are not, so the
// colour cannot depend on the parent chain.
TEST_P(ModeColours, BeamAndFirstSkillParticlesTakeTheHerosModeColour) {
  auto* hero = scene().create("Hero");
  hero->tag = "Player";
  auto* pc = hero->addComponent<PlayerControl>();
  pc->_kal = GetParam().mode;
  auto* beam = scene().create("EffSkillVexa", hero);
  beam->setActive(false);
  auto* sr = beam->addComponent<SpriteRenderer>();
  beam->addComponent<game::effVexacontrol>();
  beam->setActive(true);
  EXPECT_EQ(sr->color, GetParam().color);
  auto* sparks = scene().create("effskill1");
  sparks->setActive(false);
  auto* ps = sparks->addComponent<ParticleSystem>();
  sparks->addComponent<game::effskill1Control>();
  sparks->setActive(true);
  EXPECT_EQ(ps->startColor(), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(
    PresentationEffects, ModeColours,
    ::testing::Values(ModeCase{PlayerControl::kaltor::nor, {0.76f, 0.89f, 1, 1}},
                      ModeCase{PlayerControl::kaltor::kaltor, {1, 0.75f, 0.3f, 1}}),
    [](const auto& info) { return std::string(PlayerControl::text(info.param.mode)); });

TEST_F(PresentationEffects, TheFlashGrowsToSixOverHalfASecondThenGoes) {
  auto* flash = scene().create("flash");
  flash->addComponent<game::controlEffStart>();
  // Reads as false once the object is destroyed. The raw pointer gives no such sign, so the ASSERT
  // on w comes before flash is used again.
  Ref<GameObject> w(flash);
  // Partway through the 30 frames of growth, the scale must be strictly between its ends; the next
  // 14 frames complete it and frame 31 removes the object.
  frames(16);
  EXPECT_GT(flash->localScale.x, 1);
  EXPECT_LT(flash->localScale.x, 6);
  frames(14);
  ASSERT_TRUE(w);
  EXPECT_NEAR(flash->localScale.x, 6, 1e-4);
  EXPECT_NEAR(flash->localScale.y, 6, 1e-4);
  frames(1);
  EXPECT_FALSE(w);
}

// The hide falls on frame 150 itself, and enabling the object again starts a full new wait of 150
// frames.
TEST_F(PresentationEffects, TheTimedHideComesTwoAndAHalfSecondsAfterEachEnabling) {
  auto* gift = scene().create("gift");
  gift->addComponent<game::gifteffControl>();
  frames(149);
  EXPECT_TRUE(gift->activeSelf());
  frames(1);
  EXPECT_FALSE(gift->activeSelf());
  gift->setActive(true);
  frames(149);
  EXPECT_TRUE(gift->activeSelf());
  frames(1);
  EXPECT_FALSE(gift->activeSelf());
}

// The scale of 2 is dropped as soon as the component is added. Over 18 frames, or 0.3 s, x passes
// 1.05 and settles at 1, while z ends at 0.
TEST_F(PresentationEffects, TheLabelPopsInWithAnOvershoot) {
  auto* label = scene().create("label");
  label->localScale = {2, 2, 2};
  label->addComponent<game::lbeffgift>();
  EXPECT_EQ(label->localScale, (Vec3{0, 0, 0}));
  float peak = 0;
  for (int i = 0; i < 18; ++i) {
    frames(1);
    peak = std::max(peak, label->localScale.x);
  }
  EXPECT_GT(peak, 1.05f);
  EXPECT_NEAR(label->localScale.x, 1, 1e-4);
  EXPECT_NEAR(label->localScale.z, 0, 1e-6);
}

TEST_F(PresentationEffects, ParticlesGoAboveTheHeroAndTheObjectAfterThreeSeconds) {
  auto* root = scene().create("fx");
  auto* mine = root->addComponent<ParticleSystem>();
  auto* on = scene().create("on", root);
  auto* onPs = on->addComponent<ParticleSystem>();
  auto* off = scene().create("off", root);
  auto* offPs = off->addComponent<ParticleSystem>();
  // Switched off before the control is added: the system on an inactive child keeps its own
  // sorting layer.
  off->setActive(false);
  root->addComponent<game::particleRenderControl>();
  Ref<GameObject> w(root);
  frames(1);
  for (auto* ps : {mine, onPs}) {
    EXPECT_EQ(ps->sortingLayer, "Player");
    EXPECT_EQ(ps->sortingOrder, 10);
  }
  EXPECT_EQ(offPs->sortingLayer, "Effect");
  frames(179);
  EXPECT_TRUE(w);
  frames(1);
  EXPECT_FALSE(w);
}

// Still there after the 30 frames that make up 0.5 s and gone one frame later, whereas the timed
// hide acts on the very frame that reaches its delay.
TEST_F(PresentationEffects, TimedRemovalAfterItsDelay) {
  auto* o = scene().create("fx");
  o->addComponent<game::destroyGOBS>(0.5f);
  Ref<GameObject> w(o);
  frames(30);
  EXPECT_TRUE(w);
  frames(1);
  EXPECT_FALSE(w);
}

TEST_F(PresentationEffects, DelayedActivationOnlyAfterMoreThanItsDelay) {
  auto* target = scene().create("target");
  auto* kid = scene().create("kid", target);
  kid->setActive(false);
  target->setActive(false);
  auto* d = scene().create("delay")->addComponent<game::activateWithDelay>(0.5f);
  d->activateThis = target;
  // 0.25 and 0.5 are exact in binary, so the two frames add up to the delay with no rounding and
  // really test the strict comparison.
  frames(2, 0.25f);  // exactly 0.5: not yet
  EXPECT_FALSE(target->activeSelf());
  frames(1, 0.25f);
  EXPECT_TRUE(target->activeSelf());
  EXPECT_TRUE(kid->activeSelf());
  kid->setActive(false);
  frames(1, 0.25f);  // and again on every later frame
  EXPECT_TRUE(kid->activeSelf());
}

}  // namespace
