// The opponents' side of "play": enemy waves, boss, UFO, pickups, the camera's area and shake,
// the scrolling background and the boss announcement, with the templates they copy.
#include <string>
#include <vector>

#include "core/player_control.h"
#include "engine/loop/engine.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "opponents/enemy_control.h"
#include "opponents/hit_areas.h"
#include "opponents/lanes.h"
#include "opponents/pickups.h"
#include "opponents/spawm_boss.h"
#include "opponents/spawm_enemy.h"
#include "opponents/ufo_control.h"
#include "presentation/bg_move.h"
#include "presentation/camera_effect.h"
#include "presentation/effect_behaviours.h"
#include "presentation/hit_feedback.h"
#include "presentation/panel_eff_control.h"
#include "presentation/view_fit.h"
#include "scenes/parts.h"

namespace game {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;
using eng::Vec3;

// ---- values of the scene --------------------------------------------------------------------

// Everything enters just right of the view (which ends at x 6.4 on a 16:9 screen, further on a
// wider one: the spawners follow its edge) and leaves left of it.
constexpr float kEntryX = 7.4f;
// The camera's area: a little larger than the view so copies appear and go off screen.
constexpr Vec2 kCameraArea{16.4f, 9.6f};

struct EnemyKind {
  const char* name;
  int type;
  float speed, dame, heart;  // speed is the middle of the spawner's draw
  float size, radius;        // sprite size and trigger radius, world units
  Color fx;                  // death effect tint
};
// Fast and weak, medium, slow and tough (a single shot deals 10).
const EnemyKind kEnemies[] = {
    {"enemy1", 1, 4.5f, 6, 10, 0.96f, 0.38f, {1, 0.35f, 0.3f, 1}},
    {"enemy2", 2, 3.2f, 10, 20, 1.10f, 0.45f, {0.45f, 1, 0.4f, 1}},
    {"enemy3", 3, 2.2f, 16, 40, 1.30f, 0.55f, {0.8f, 0.45f, 1, 1}},
};
const std::vector<std::string> kWave1{"enemy1", "enemy1", "enemy2", "enemy3"};
const std::vector<std::string> kWave2{"enemy2", "enemy3"};  // joins past 200 m: the heavier kinds

// Boss: the spawner sets its hit points and damage by ordinal; it barely drifts between hops.
constexpr float kBossDrift = 0.25f;
constexpr Vec3 kBossSpawnPos{kEntryX + 0.6f, kLaneMid, 0};
const char* const kBossLooks[] = {"boss1a", "boss1b", "boss1c"};
const char* const kBossPictures[] = {"bosspic1a", "bosspic1b", "bosspic1c"};
const Vec2 kBossPictureSizes[] = {{400, 300}, {420, 315}, {440, 330}};
const Color kBossLookFx[] = {{1, 0.3f, 0.2f, 0.8f}, {0.4f, 0.8f, 1, 0.8f}, {0.5f, 1, 0.3f, 0.8f}};

// Boss and UFO shot: the UFO's keeps this damage, the boss's carries the boss's.
constexpr float kShotSpeed = 5.5f, kShotDame = 8, kShotHeart = 1;

// UFO.
constexpr float kUfoDrift = 0.3f, kUfoDame = 12, kUfoHeart = 30;
constexpr Vec3 kUfoSpawnPos{kEntryX + 0.4f, kLaneTop, 0};

// Background: one tile is the view's width; the near layer scrolls, the far sky stands.
constexpr float kTileSize = 12.8f;
constexpr float kTileSpeed = 1.6f;

// Boss announcement (canvas reference pixels, origin bottom-left): drops from above, rests in
// the middle, leaves upwards.
constexpr Vec2 kPanelStart{640, 1000}, kPanelRest{640, 380}, kPanelEnd{640, 1100};
constexpr Vec3 kBossBarPos{640, 585, 0};  // under the distance and gold labels

// ---- template helpers ---------------------------------------------------------------------------

GameObject* child(GameObject& parent, const std::string& name) {
  return parent.scene().create(name, &parent);
}

eng::SpriteRenderer* sprite(GameObject& o, const std::string& name, float w, float h,
                            const char* layer, int order = 0) {
  return o.addComponent<eng::SpriteRenderer>(name, Vec2{w, h}, layer, order);
}

eng::ParticleSettings sparkBurst(Color c, float speed, float size) {
  eng::ParticleSettings p;
  p.startColor = c;
  p.emissionRate = 90;
  p.duration = 0.15f;
  p.lifetime = 0.5f;
  p.lifetimeJitter = 0.3f;
  p.speedMin = speed * 0.5f;
  p.speedMax = speed;
  p.startSize = size;
  p.endSize = size * 0.3f;
  p.sprite = "particle";
  return p;
}

// A burst where something died: a ring, a flash that grows, sparks.
void deathEffect(GameObject& o, Color c, float scale, const char* sound) {
  sprite(o, "ring", 0.9f * scale, 0.9f * scale, "Effect")->color = c;
  o.addComponent<destroyGOBS>(0.6f);
  o.addComponent<soundOnStart>(sound);
  auto* flash = child(o, "flash");
  sprite(*flash, "flash", 0.22f * scale, 0.22f * scale, "Effect", 1)->color = {c.r, c.g, c.b, 0.8f};
  flash->addComponent<controlEffStart>();
  auto* sparks = child(o, "sparks");
  sparks->addComponent<eng::ParticleSystem>(sparkBurst(c, 3.5f * scale, 0.16f * scale));
}

void enemyTemplate(eng::Engine& e, const EnemyKind& k) {
  e.registerTemplate(k.name, [k](GameObject& o) {
    o.tag = "enemy";
    sprite(o, k.name, k.size, k.size, "Enemy");
    o.addComponent<eng::CircleCollider2D>(k.radius);
    o.addComponent<enemyControl>(k.type, k.speed, k.dame, k.heart);
  });
  e.registerTemplate(std::string("eff") + k.name,
                     [k](GameObject& o) { deathEffect(o, k.fx, 1, "enemydie"); });
}

void pickupTemplate(eng::Engine& e, const std::string& name, const std::string& tag,
                    const std::string& art, float size) {
  e.registerTemplate(name, [tag, art, size](GameObject& o) {
    o.tag = tag;
    sprite(o, art, size, size, "Pickup");
    o.addComponent<eng::CircleCollider2D>(size * 0.45f);
    o.addComponent<daucontrol>();
  });
}

void bossTemplates(eng::Engine& e) {
  e.registerTemplate("boss1", [](GameObject& o) {
    o.tag = "enemy";
    sprite(o, kBossLooks[0], 2.2f, 2.2f, "Enemy", 1);
    o.addComponent<eng::CircleCollider2D>(0.9f);
    o.addComponent<enemyControl>(10, kBossDrift, 7, 12);
    auto* bc = o.addComponent<BossControl>();
    // One aura per look; the spawner switches on the one that matches.
    for (int i = 0; i < 3; ++i) {
      auto* aura = child(o, "eff" + std::to_string(i));
      sprite(*aura, "flash", 3.0f, 3.0f, "Enemy", 0)->color = kBossLookFx[i];
      eng::ParticleSettings p;
      p.startColor = kBossLookFx[i];
      p.emissionRate = 14;
      p.lifetime = 0.9f;
      p.speedMin = 0.3f;
      p.speedMax = 0.9f;
      p.startSize = 0.25f;
      p.endSize = 0.05f;
      p.shapeRadius = 0.8f;
      p.sprite = "particle";
      aura->addComponent<eng::ParticleSystem>(p)->sortingLayer = "Enemy";
      aura->setActive(false);
      bc->eff.push_back(aura);
    }
    // The burst's warning: a glow at the muzzle and a red strip down the lane, to the left edge.
    auto* charge = child(o, "ChargeTell");
    charge->localPosition = {-0.9f, 0, 0};
    bc->chargeTell = sprite(*charge, "flash", 1.8f, 1.8f, "Enemy", 5);
    bc->chargeTell->color = {1, 0.45f, 0.3f, 0.5f};
    charge->setActive(false);
    auto* lane = child(o, "LaneTell");
    lane->localPosition = {-8, 0, 0};
    bc->laneTell = sprite(*lane, "white", 15, 0.7f, "Enemy", -1);
    bc->laneTell->color = {1, 0.2f, 0.15f, 0.2f};
    lane->setActive(false);
  });
  // The boss's fall: a big burst, a second ring a moment later and a popping label. The root is
  // a world-space canvas (so the label is drawn) scaled to reference pixels; the burst sits on a
  // child that scales back to world units.
  e.registerTemplate("effboss1", [](GameObject& o) {
    o.addComponent<eng::UICanvas>(eng::CanvasSpace::World, 5);
    o.addComponent<particleRenderControl>();
    o.addComponent<soundOnStart>("bossdie");
    auto* burst = child(o, "burst");
    burst->localScale = {100, 100, 1};
    sprite(*burst, "ring", 2.4f, 2.4f, "Effect")->color = {1, 0.8f, 0.3f, 1};
    auto* flash = child(*burst, "flash");
    sprite(*flash, "flash", 0.5f, 0.5f, "Effect", 1)->color = {1, 0.9f, 0.6f, 0.9f};
    flash->addComponent<controlEffStart>();
    auto* sparks = child(*burst, "sparks");
    sparks->addComponent<eng::ParticleSystem>(sparkBurst({1, 0.75f, 0.3f, 1}, 6, 0.3f));
    auto* ring2 = child(*burst, "ring2");
    sprite(*ring2, "ring", 3.6f, 3.6f, "Effect", 2)->color = {1, 1, 1, 0.7f};
    ring2->setActive(false);
    auto* later = o.addComponent<activateWithDelay>(0.25f);
    later->activateThis = ring2;
    auto* text = child(o, "label");
    // Reference pixels: above the burst and towards the field, clear of the right edge.
    text->localPosition = {-200, 120, 0};
    text->addComponent<eng::Label>("BOSS DOWN!", 44.0f, Color{1, 0.85f, 0.3f, 1})->bold = true;
    text->addComponent<lbeffgift>();
    text->addComponent<gifteffControl>();
  });
  e.registerTemplate("skilufo", [](GameObject& o) {
    o.tag = "enemy";
    sprite(o, "skilufo", 0.48f, 0.48f, "Enemy", 0);
    o.addComponent<eng::CircleCollider2D>(0.2f);
    o.addComponent<enemyControl>(30, kShotSpeed, kShotDame, kShotHeart);
    o.addComponent<skillufoControl>();
  });
  e.registerTemplate("effskilufo", [](GameObject& o) {
    deathEffect(o, {1, 0.6f, 0.2f, 1}, 0.6f, "hit");
  });
  e.registerTemplate("coinsbig", [](GameObject& o) {
    o.tag = "bigcoin";
    sprite(o, "coinsbig", 0.9f, 0.9f, "Pickup");
    o.addComponent<eng::CircleCollider2D>(0.45f);
    o.addComponent<daucontrol>();
  });
}

void ufoTemplates(eng::Engine& e) {
  e.registerTemplate("ufo1", [](GameObject& o) {
    o.tag = "enemy";
    sprite(o, "ufo1", 1.6f, 0.9f, "Enemy");
    o.addComponent<eng::BoxCollider2D>(Vec2{1.3f, 0.6f});
    o.addComponent<enemyControl>(20, kUfoDrift, kUfoDame, kUfoHeart);
    o.addComponent<ufoControl>();
    o.addComponent<soundOnStart>("ufo");
  });
  e.registerTemplate("effufo1", [](GameObject& o) {
    deathEffect(o, {0.4f, 1, 0.9f, 1}, 1.4f, "enemydie");
  });
}

// A lane spawner with its three entry points as children 0, 1, 2.
GameObject* waveSpawner(eng::Scene& s, const std::string& name,
                        const std::vector<std::string>& kinds) {
  auto* sp = s.create(name);
  sp->localPosition = {kEntryX, 0, 0};
  const float lanes[] = {kLaneTop, kLaneMid, kLaneBot};
  for (int i = 0; i < 3; ++i)
    s.create(name + "Point" + std::to_string(i), sp)->localPosition = {0, lanes[i], 0};
  sp->addComponent<SpawmEnemy>(kinds);
  sp->addComponent<ViewFit>(ViewFit::Kind::RightEdge);
  return sp;
}

}  // namespace

void registerOpponentTemplates(eng::Engine& e) {
  for (const auto& k : kEnemies) enemyTemplate(e, k);
  pickupTemplate(e, "coin", "gold", "coin", 0.4f);
  pickupTemplate(e, "daumau", "daumau", "daumau", 0.5f);
  pickupTemplate(e, "daumana", "daumana", "daumana", 0.5f);
  pickupTemplate(e, "dau", "dau", "dau", 0.56f);
  bossTemplates(e);
  ufoTemplates(e);
}

void buildPlayOpponents(eng::Scene& s) {
  // The camera's area (copies leave when they pass it) and its shaker.
  auto* cam = s.findAny("Main Camera");
  cam->addComponent<eng::WideArea2D>(kCameraArea);
  cam->addComponent<ViewFit>(ViewFit::Kind::Area);
  cam->addComponent<CameraEffect>();

  // Background: the far sky stands, two near tiles scroll side by side.
  auto* far = s.create("BackgroundFar");
  far->localPosition = {0, 0, 5};
  sprite(*far, "bgfar", 12.8f, 7.2f, "Background");
  far->addComponent<ViewFit>(ViewFit::Kind::Backdrop);
  for (int i = 0; i < 2; ++i) {
    auto* tile = s.create("BackgroundTile" + std::to_string(i));
    tile->localPosition = {kTileSize * i, 0, 0};
    sprite(*tile, "bgtile", kTileSize + 0.02f, 7.2f, "Far");  // a hair wider: no seam at any scale
    tile->addComponent<bgMove>(kTileSpeed, kTileSize);
    tile->addComponent<ViewFit>(ViewFit::Kind::Backdrop);
  }

  waveSpawner(s, "SpawmEnemy", kWave1);
  waveSpawner(s, "SpawmEnemy2", kWave2)->setActive(false);

  auto* gold = s.create("SpawmGold");
  gold->localPosition = {kEntryX, 0, 0};
  gold->addComponent<spawmgold>("coin");
  gold->addComponent<ViewFit>(ViewFit::Kind::RightEdge);
  auto* beans = s.create("SpawmDau");
  beans->localPosition = {kEntryX, 0, 0};
  beans->addComponent<SpawmDau>(std::vector<std::string>{"daumau", "daumana", "dau"});
  beans->addComponent<ViewFit>(ViewFit::Kind::RightEdge);

  auto* ufo = s.create("UFOSpawm");
  ufo->localPosition = kUfoSpawnPos;
  ufo->addComponent<UFOSpawm>()->ufo = "ufo1";
  ufo->addComponent<ViewFit>(ViewFit::Kind::RightEdge);

  // Canvas pieces: the boss bar and the announcement panel.
  auto* canvas = s.findAny("Canvas");
  auto* bar = s.create("BossBar", canvas);
  bar->localPosition = kBossBarPos;
  auto* fill = s.create("BossBarFill", bar);
  // The fill drains along its own vertical; turned on its side it drains right to left. It sits
  // behind the frame's open window.
  fill->localRotation = -90;
  auto* fillImg =
      fill->addComponent<eng::Image>("white", Vec2{28, 476}, Color{0.9f, 0.12f, 0.3f, 1});
  fillImg->fillMethod = eng::FillMethod::Vertical;
  fillImg->raycastTarget = false;
  fill->addComponent<bossbarcontrol>();
  auto* frame = s.create("BossBarFrame", bar);
  frame->addComponent<eng::Image>("bossbarframe", Vec2{520, 50})->raycastTarget = false;
  bar->addComponent<eng::ScreenAnchor>(Vec2{0, 1});
  bar->setActive(false);

  auto* panelEff = s.create("PanelEff", canvas);
  auto* board = s.create("PanelEffBoard", panelEff);
  board->addComponent<eng::Image>("panel", Vec2{600, 420})->raycastTarget = false;
  auto* glow = s.create("PanelEffGlow", board);
  glow->addComponent<eng::Image>("ring", Vec2{460, 460}, Color{1, 0.5f, 0.2f, 0.9f})
      ->raycastTarget = false;
  glow->setActive(false);
  auto* picture = s.create("BossPicture", board);
  picture->localPosition = {0, -10, 0};
  auto* pic = picture->addComponent<eng::Image>(kBossPictures[0], kBossPictureSizes[0]);
  pic->raycastTarget = false;
  auto* img = picture->addComponent<imgBossControl>();
  img->nameBoss.assign(std::begin(kBossPictures), std::end(kBossPictures));
  img->SIZEZZ.assign(std::begin(kBossPictureSizes), std::end(kBossPictureSizes));
  auto* title = s.create("PanelEffTitle", board);
  title->localPosition = {0, 175, 0};
  title->addComponent<eng::Label>("BOSS INCOMING", 44.0f, Color{1, 0.8f, 0.3f, 1})->bold = true;
  auto* pc = board->addComponent<PanelEffControl>();
  pc->_startPoint = kPanelStart;
  pc->_targetPoint = kPanelRest;
  pc->_endPoint = kPanelEnd;
  pc->efff = glow;
  panelEff->addComponent<soundOnEnable>("boss");  // the sting with the announcement
  board->localPosition = {kPanelStart.x, kPanelStart.y, 0};
  panelEff->addComponent<eng::ScreenAnchor>(Vec2{0, 0});
  panelEff->setActive(false);

  auto* bossSpawner = s.create("SpawmBoss");
  bossSpawner->localPosition = kBossSpawnPos;
  bossSpawner->addComponent<ViewFit>(ViewFit::Kind::RightEdge);
  auto* sb = bossSpawner->addComponent<SpawmBoss>();
  sb->Boss = "boss1";
  sb->PanelEff = panelEff;
  sb->spr.assign(std::begin(kBossLooks), std::end(kBossLooks));
  sb->sprpar = bar;
  sb->sprchil = fill;
}

void linkPlayOpponents(eng::Scene& s) {
  // The hero switches the second wave on and hides the announcement at the end of the run.
  auto* hero = s.findAny("Hero");
  auto* pc = hero ? hero->getComponent<PlayerControl>() : nullptr;
  if (!pc) return;
  pc->spawmenemy2 = s.findAny("SpawmEnemy2");
  pc->PanelEff = s.findAny("PanelEff");
  // The beam's charge glow on the hero takes the colour of the hero's mode each time it shows.
  if (auto* vexa = hero->findChild("EffSkillVexa"))
    if (!vexa->getComponent<effVexacontrol>()) vexa->addComponent<effVexacontrol>();
}

}  // namespace game
