// The shield: shown while held, stops enemies at its own cost, hides a second after release.
#include "core_play_fixture.h"
#include "state/world.h"

using namespace coretest;
using game::PlayerControl;

namespace {
eng::GameObject* shield(PlayRun& r) {
  return game::world().deffenceController->Deffence.get();
}
// In the shield's reach but clear of the hero's own box.
eng::Vec3 besideHero(PlayRun& r) {
  return r.hero()->position() + eng::Vec3{0.95f, 0, 0};
}
}  // namespace

TEST(CoreShield, StopsAnEnemyAtItsOwnCost) {
  PlayRun r;
  ASSERT_FALSE(shield(r)->activeSelf());
  r.cmd("press DeffenceButton");
  r.frames(1);
  EXPECT_TRUE(shield(r)->activeSelf());
  EXPECT_TRUE(r.logged("SetDefence True"));
  EXPECT_FALSE(r.pc().canHit());
  eng::Ref<eng::GameObject> enemy(r.enemyAt(besideHero(r), 30));  // freed once removed
  r.frames(1);
  EXPECT_TRUE(!enemy || enemy->pendingRemoval());
  EXPECT_EQ(game::world().run.heart, 100 - 2);  // the shield's damage, not the enemy's 30
  EXPECT_EQ(r.countNamed("effng(Clone)"), 1);
  EXPECT_EQ(game::world().run.countEnemy, 0);
}

TEST(CoreShield, IgnoresWhatIsNotAnEnemy) {
  PlayRun r;
  r.cmd("press DeffenceButton");
  r.frames(1);
  auto* bean = r.tagged("daumana", besideHero(r));
  r.frames(1);
  EXPECT_FALSE(bean->isDestroyed() || bean->pendingRemoval());
  EXPECT_EQ(game::world().run.heart, 100);
}

TEST(CoreShield, HiddenShieldLeavesTheEnemyToHurtTheHero) {
  PlayRun r;
  r.cmd("press DeffenceButton");
  r.frames(1);
  r.cmd("release DeffenceButton");
  r.frames(1);
  EXPECT_TRUE(r.logged("Not SetDefence False"));
  EXPECT_TRUE(r.pc().canHit());
  r.seconds(1.05);
  EXPECT_FALSE(shield(r)->activeSelf());
  r.enemyAt(r.hero()->position(), 30);
  r.frames(1);
  EXPECT_EQ(game::world().run.heart, 70);
}

TEST(CoreShield, AnEarlierReleaseStillHidesItWhileHeldAgain) {
  PlayRun r;
  r.cmd("press DeffenceButton");
  r.frames(1);
  r.cmd("release DeffenceButton");
  r.seconds(0.5);
  r.cmd("press DeffenceButton");
  r.frames(1);
  EXPECT_TRUE(shield(r)->activeSelf());
  r.seconds(0.5);  // one second after the release
  EXPECT_FALSE(shield(r)->activeSelf());
  EXPECT_FALSE(r.pc().canHit());  // the button is still held
  r.cmd("release DeffenceButton");
  r.frames(1);
}

TEST(CoreShield, HoldingItStillLetsTheHeroTravelAndStepLanes) {
  PlayRun r;
  r.cmd("press DeffenceButton");
  r.cmd("drag Joystick 140 20 5");
  r.frames(10);
  const float x = r.hero()->position().x;
  r.frames(10);
  EXPECT_GT(r.hero()->position().x, x);
  r.cmd("call Hero Up");
  r.frames(1);
  EXPECT_EQ(static_cast<int>(r.pc()._pos), 4);
}

TEST(CoreShield, NoControllerStillBlocksAndReleasesAttacks) {
  PlayRun r;
  auto* guard = r.scene().findAny("DeffenceController");
  r.scene().destroyImmediate(guard);
  r.frames(1);
  r.cmd("press DeffenceButton");
  r.frames(1);
  EXPECT_FALSE(r.pc().canHit());
  EXPECT_FALSE(r.scene().findAny("Deffence")->activeSelf());
  r.cmd("release DeffenceButton");
  r.frames(1);
  EXPECT_TRUE(r.pc().canHit());
}

// Held while the hero dies, the button is let go after the hero has been removed: the lift
// still reaches the pressed button, and there is no hero to tell any more.
TEST(CoreShield, LettingGoAfterTheHeroDiedIsNoError) {
  PlayRun r;
  r.cmd("press DeffenceButton");
  r.frames(1);
  game::world().run.heart = 0;
  r.frames(3);
  ASSERT_EQ(r.hero(), nullptr) << "the hero is gone";
  r.cmd("release DeffenceButton");
  r.frames(2);
  for (const auto& line : r.engine().logLines())
    EXPECT_EQ(line.find("error:"), std::string::npos) << line;
  EXPECT_TRUE(r.logged("Not SetDefence False"));  // the shield still goes down
}

// The shield's price is on its button and at every block; the button turns red while the heart
// points left would not pay for one more block.
TEST(CoreShield, ShowsWhatABlockCostsAndWarnsBeforeTheLastOne) {
  PlayRun r;
  auto* price = r.scene().findAny("DeffenceButtonCost");
  ASSERT_NE(price, nullptr);
  EXPECT_EQ(price->getComponent<eng::Label>()->text, "-2 HP");
  auto* button = r.scene().findAny("DeffenceButton")->getComponent<eng::Image>();
  r.cmd("press DeffenceButton");
  r.frames(1);
  r.enemyAt(besideHero(r), 30);
  r.frames(1);
  auto popups = r.named("blockcost(Clone)");
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]->getComponentInChildren<eng::Label>()->text, "-2 HP");
  r.seconds(1);
  EXPECT_EQ(r.countNamed("blockcost(Clone)"), 0);  // gone again

  struct Case {
    float heart;
    bool red;
  };
  for (const Case& c : {Case{98, false}, Case{2.5f, false}, Case{2, true}, Case{0.5f, true}}) {
    game::world().run.heart = c.heart;
    r.frames(1);
    const bool red = button->color.g < 0.5f;
    EXPECT_EQ(red, c.red) << c.heart;
  }
}
