// The hero's side of the "play" scene: the hero with its auras, hand marker and shield, the
// in-run controls (joystick and buttons), the distance and gold labels, and the templates of
// the hero's attacks and their effects.
#include <cmath>
#include <memory>

#include "art/art.h"
#include "core/deffence_controller.h"
#include "core/player_control.h"
#include "core/timed_effect.h"
#include "engine/animation/skeleton.h"
#include "engine/loop/engine.h"
#include "engine/objects/camera.h"
#include "engine/physics/physics2d.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "opponents/hit_areas.h"
#include "presentation/joystick_move.h"
#include "presentation/music_player.h"
#include "scenes/parts.h"
#include "state/attack_figures.h"
#include "state/thumbs.h"

namespace game {

namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;
using eng::Vec3;

// ---- the hero ----
constexpr Vec3 kHeroStart{-4.2f, -0.3f, 0};
// World units per second with the stick pushed all the way. The stick's travel grows with the
// screen's width, so the scene sets the hero's speed per pixel from the width: a thumb pushed
// to the rim moves the hero this fast on a phone, a tablet and a desktop window alike.
constexpr float kHeroFullSpeed = 7.5f;
// The hero's box reaches a little below its feet and is taller than the figure, so that at
// either edge of the view (which keeps the box's height, centred on the hero, inside) the box
// still overlaps the outer lane: no height is out of reach of everything.
constexpr Vec2 kHeroBox{0.8f, 1.9f};
constexpr Vec2 kHeroBoxOffset{0, -0.2f};
constexpr float kHeroSkeletonScale = 1;  // skeleton units are world units
constexpr float kShieldRadius = 1.15f;
constexpr float kShieldDamage = 2;  // heart points per enemy the shield stops

// ---- attacks ----
// Damages and the beam's length: state/attack_figures.h, shared with the built-in player.
using attacks::kBeamDamage;
using attacks::kBeamLength;
using attacks::kDragonDamage;
using attacks::kKaltorBeamDamage;
using attacks::kKaltorShotDamage;
using attacks::kShotDamage;
constexpr float kDragonSpeed = 5;

// ---- controls (reference pixels of the 1280x720 layout, origin bottom-left) ----
// The lanes run at 150, 330 and 510 px and everything enters from the right, the boss hopping
// between 1030 and 1240: so the buttons sit in one row under the bottom lane along the bottom
// right edge, within the right thumb's reach, and are drawn see-through, as is the stick, where
// they still meet a threat. Every target stays at least 96 px across (9 mm on a 6-inch phone).
constexpr float kJoystickR = 90;
constexpr Vec2 kJoystickAt{180, 170};
constexpr float kJoystickBaseAlpha = 0.4f, kJoystickKnobAlpha = 0.6f;
constexpr float kButtonSize = 96, kKaltorSize = 104;
constexpr float kButtonRowY = 54;
constexpr float kButtonRowAlpha = 0.6f;
constexpr Vec2 kUltimateAt{730, kButtonRowY};
constexpr Vec2 kSkill2At{830, kButtonRowY};
constexpr Vec2 kVexaAt{930, kButtonRowY};
constexpr Vec2 kKaltorAt{1031, kButtonRowY};
constexpr Vec2 kDeffenceAt{1132, kButtonRowY};
constexpr Vec2 kSkill1At{1230, kButtonRowY};
constexpr Vec2 kDistanceAt{640, 680};
constexpr Vec2 kGoldIconAt{800, 684};
constexpr Vec2 kGoldAt{828, 684};

// The art's skeleton with any hero animation it lacks added as an empty pose of the usual
// length, so attacks still complete (and release) on time.
std::shared_ptr<const eng::SkeletonData> heroSkeletonData() {
  auto art = art::heroSkeleton();
  struct Need {
    const char* name;
    float length;
  };
  const Need needs[] = {{"norrun", art::kRunLength},       {"kaltorrun", art::kKaltorRunLength},
                        {"norskill1", art::kSkill1Length}, {"kaltorskill1", art::kSkill1Length},
                        {"norskill2", art::kSkill2Length}, {"kaltorskill2", art::kSkill2Length},
                        {"norskill3", art::kSkill3Length}, {"kaltorskill3", art::kSkill3Length}};
  bool complete = art != nullptr;
  for (auto& n : needs)
    if (complete && !art->findAnimation(n.name)) complete = false;
  if (complete) return art;
  auto data =
      art ? std::make_shared<eng::SkeletonData>(*art) : std::make_shared<eng::SkeletonData>();
  if (data->name.empty()) data->name = "hero";
  for (auto& n : needs)
    if (!data->findAnimation(n.name)) data->animation(n.name, n.length);
  return data;
}

GameObject* child(GameObject& parent, const std::string& name, Vec3 local = {}) {
  GameObject* o = parent.scene().create(name, &parent);
  o->localPosition = local;
  return o;
}

void sprite(GameObject& o, const std::string& name, Vec2 size, const std::string& layer,
            Color c = {1, 1, 1, 1}, int order = 0) {
  auto* s = o.addComponent<eng::SpriteRenderer>(name, size, layer, order);
  s->color = c;
}

void sensorBody(GameObject& o) {
  auto* rb = o.addComponent<eng::Rigidbody2D>();
  rb->gravityScale = 0;
  rb->freezeRotation = true;
}

// A projectile: flies on its body's velocity, hurts what it passes, leaves with the view.
void shotTemplate(GameObject& o, const std::string& spr, Vec2 size, float damage) {
  o.tag = "bulletskill";
  sprite(o, spr, size, "Effect");
  o.addComponent<eng::BoxCollider2D>(Vec2{size.x * 0.9f, size.y * 0.8f});
  sensorBody(o);
  o.addComponent<skill1Control>(damage);
}

// A beam reaching right from the hand for its whole length.
void beamTemplate(GameObject& o, const std::string& spr, float thickness, float damage) {
  GameObject* pic = child(o, "beam", {kBeamLength * 0.5f, 0, 0});
  sprite(*pic, spr, {kBeamLength, thickness}, "Effect", {1, 1, 1, 1}, 5);
  auto* box = o.addComponent<eng::BoxCollider2D>(Vec2{kBeamLength, thickness * 0.8f});
  box->offset = {kBeamLength * 0.5f, 0};
  o.addComponent<skill1Control>(damage);
}

// A flash that grows and fades, then goes.
void effectTemplate(GameObject& o, const std::string& spr, float size, Color c, float life,
                    float grow) {
  sprite(o, spr, {size, size}, "Effect", c, 10);
  o.addComponent<TimedEffect>(life, grow);
}

GameObject* uiImage(GameObject& parent, const std::string& name, const std::string& spr, Vec2 size,
                    Vec2 at, Color c = {1, 1, 1, 1}) {
  GameObject* o = child(parent, name, {at.x, at.y, 0});
  o->addComponent<eng::Image>(spr, size, c);
  return o;
}

// The row as laid out, from the right edge leftwards. On a touch screen each button grows to
// a thumb's target and the row spreads leftwards and up until the gaps and the margins are a
// thumb's (game::Thumbs); where they already are, nothing moves.
struct RowButton {
  const char* name;
  Vec2 at;
  float size;
};
constexpr RowButton kRow[] = {
    {"Skill1Button", kSkill1At, kButtonSize}, {"DeffenceButton", kDeffenceAt, kButtonSize},
    {"KaltorButton", kKaltorAt, kKaltorSize}, {"SkillVexaButton", kVexaAt, kButtonSize},
    {"Skill2Button", kSkill2At, kButtonSize}, {"SkillUltimateButton", kUltimateAt, kButtonSize},
};
struct Placed {
  Vec2 at;
  float size;
};
Placed rowPlace(const eng::Engine& e, const char* name) {
  const Thumbs t = thumbs(e);
  Placed prev{}, out{};
  for (size_t i = 0; i < std::size(kRow); ++i) {
    const RowButton& b = kRow[i];
    Placed p{b.at, t.size(b.size)};
    p.at.y = t.fromEdge(b.at.y, p.size);
    if (i == 0)
      p.at.x = eng::EngineConfig::kReferenceWidth -
               t.fromEdge(eng::EngineConfig::kReferenceWidth - b.at.x, p.size);
    else
      p.at.x = prev.at.x - t.step(kRow[i - 1].at.x - b.at.x, prev.size, p.size);
    if (std::string_view(b.name) == name) out = p;
    prev = p;
  }
  return out;
}

GameObject* skillButton(GameObject& panel, const std::string& name, const std::string& spr, Vec2 at,
                        float size = kButtonSize) {
  GameObject* b = uiImage(panel, name, spr, {size, size}, at);
  // Attacks and the transformation answer the finger landing, as the shield does.
  b->addComponent<eng::Button>()->actOnPress = true;
  return b;
}

}  // namespace

void registerCoreTemplates(eng::Engine& e) {
  e.registerTemplate("norskill1", [](GameObject& o) {
    shotTemplate(o, "norskill1", {0.64f, 0.32f}, kShotDamage);
  });
  e.registerTemplate("kaltorskill1", [](GameObject& o) {
    shotTemplate(o, "kaltorskill1", {0.8f, 0.4f}, kKaltorShotDamage);
  });
  e.registerTemplate("norskill3",
                     [](GameObject& o) { beamTemplate(o, "norskill3", 0.8f, kBeamDamage); });
  e.registerTemplate("kaltorskill3", [](GameObject& o) {
    beamTemplate(o, "kaltorskill3", 1.1f, kKaltorBeamDamage);
  });
  e.registerTemplate("Naga", [](GameObject& o) {
    // Named after its template so its hits show "effNaga"; it leaves with the view.
    o.name = "Naga";
    sprite(o, "Naga", {3, 1.5f}, "Effect", {1, 1, 1, 1}, 4);
    o.addComponent<eng::BoxCollider2D>(Vec2{2.6f, 1.1f});
    sensorBody(o);
    o.addComponent<skill1Control>(kDragonDamage);
    o.addComponent<NagaMove>(kDragonSpeed);
  });
  e.registerTemplate("effS", [](GameObject& o) {
    sprite(o, "effS", {2.4f, 2.4f}, "Effect", {1, 0.9f, 0.4f, 0.9f}, 6);
    o.addComponent<eng::CircleCollider2D>(1.6f);
    o.addComponent<effSControl>();
    auto* fx = o.addComponent<TimedEffect>(1.5f, 1.8f);
    fx->removes = false;  // the blast removes itself
  });
  e.registerTemplate("tele", [](GameObject& o) {
    sprite(o, "tele", {1.6f, 1.6f}, "Effect", {1, 1, 1, 0.9f}, 3);
    o.addComponent<telecontrol>(std::vector<std::string>{"tele", "telekaltor"});
    auto* fx = o.addComponent<TimedEffect>(1.0f, 1.3f);
    fx->removes = false;  // the hero removes it after a second
  });

  // Hit effects: "eff" + the attack's name.
  e.registerTemplate("effnorskill1", [](GameObject& o) {
    effectTemplate(o, "spark", 0.7f, {0.55f, 0.85f, 1, 1}, 0.3f, 1.6f);
  });
  e.registerTemplate("effkaltorskill1", [](GameObject& o) {
    effectTemplate(o, "spark", 0.9f, {1, 0.85f, 0.3f, 1}, 0.35f, 1.8f);
  });
  e.registerTemplate("effnorskill3", [](GameObject& o) {
    effectTemplate(o, "ring", 0.8f, {0.4f, 1, 1, 1}, 0.35f, 2);
  });
  e.registerTemplate("effkaltorskill3", [](GameObject& o) {
    effectTemplate(o, "ring", 1.0f, {1, 0.95f, 0.6f, 1}, 0.4f, 2.2f);
  });
  e.registerTemplate("effNaga", [](GameObject& o) {
    effectTemplate(o, "ring", 1.2f, {0.5f, 1, 0.6f, 1}, 0.45f, 2.2f);
  });
  // An enemy that reached the hero or the shield.
  e.registerTemplate("effng", [](GameObject& o) {
    effectTemplate(o, "ring", 1.0f, {1, 0.35f, 0.3f, 1}, 0.4f, 2);
  });
  // The heart points a shield block took, popping up over the block; the shield sets the text.
  e.registerTemplate("blockcost", [](GameObject& o) {
    o.addComponent<eng::UICanvas>(eng::CanvasSpace::World, 6);
    o.addComponent<TimedEffect>(0.8f, 1.25f, false);
    auto* text = child(o, "label");
    auto* l = text->addComponent<eng::Label>("", 34.0f, Color{1, 0.45f, 0.42f, 1});
    l->bold = true;
    l->size = {160, 44};
  });
  // Pickups.
  e.registerTemplate("effDau", [](GameObject& o) {
    effectTemplate(o, "flash", 1.6f, {1, 0.6f, 1, 0.9f}, 0.5f, 1.6f);
  });
  e.registerTemplate("coinEff", [](GameObject& o) {
    effectTemplate(o, "spark", 0.6f, {1, 0.9f, 0.3f, 1}, 0.35f, 1.8f);
  });
}

void buildPlayCore(eng::Scene& s) {
  // ---- the hero ----
  GameObject* hero = s.create("Hero");
  hero->tag = "Player";
  hero->localPosition = kHeroStart;
  hero->addComponent<eng::BoxCollider2D>(kHeroBox)->offset = kHeroBoxOffset;
  sensorBody(*hero);
  auto* ske = hero->addComponent<eng::SkeletonAnimation>(heroSkeletonData(), kHeroSkeletonScale);
  ske->state.setAnimation(0, "norrun", true);
  auto* step = hero->addComponent<eng::AudioSource>("tele", 0.8f);
  auto* pc = hero->addComponent<PlayerControl>();
  pc->speed = kHeroFullSpeed / JoystickMove::travel(s.engine(), kJoystickR);
  pc->_ske = ske;
  pc->audiS = step;

  GameObject* nor = child(*hero, "EffNor");
  sprite(*nor, "flash", {1.9f, 2.2f}, "Player", {0.45f, 0.75f, 1, 0.35f}, -2);
  GameObject* kal = child(*hero, "EffKaltor");
  sprite(*kal, "flash", {2.4f, 2.7f}, "Player", {1, 0.85f, 0.25f, 0.6f}, -2);
  kal->setActive(false);

  const Vec2 hand = art::heroHandPoint() * kHeroSkeletonScale;
  GameObject* marker = child(*hero, "HandMarker", {hand.x, hand.y, 0});
  sprite(*marker, "flash", {0.6f, 0.6f}, "Effect", {0.6f, 0.9f, 1, 0.9f}, 2);
  marker->setActive(false);

  GameObject* vexa = child(*hero, "EffSkillVexa", {hand.x, hand.y, 0});
  sprite(*vexa, "flash", {1.3f, 1.3f}, "Effect", {0.4f, 1, 1, 0.9f}, 3);
  auto* vexaAnim = vexa->addComponent<eng::AnimatorPlayer>();
  vexaAnim->player.addState("vexa", 1.5f, false);
  vexaAnim->animate = [](GameObject& o, const std::string&, float t, bool playing) {
    // Charges up, then throbs while the beam lasts.
    float k = playing ? (t < 0.33f ? t / 0.33f : 1 + 0.15f * std::sin(t * 40)) : 1;
    o.localScale = {0.4f + 0.6f * k, 0.4f + 0.6f * k, 1};
  };
  vexa->setActive(false);

  GameObject* naga = child(*hero, "EffSkillNagaUltimate", {hand.x, hand.y, 0});
  sprite(*naga, "ring", {1.2f, 1.2f}, "Effect", {0.5f, 1, 0.6f, 0.8f}, 3);
  naga->setActive(false);

  GameObject* shield = child(*hero, "Deffence");
  shield->tag = "shield";
  sprite(*shield, "effS", {kShieldRadius * 2, kShieldRadius * 2}, "Effect", {0.6f, 0.9f, 1, 0.7f},
         1);
  shield->addComponent<eng::CircleCollider2D>(kShieldRadius);
  shield->addComponent<DefenceCol>(kShieldDamage);
  shield->setActive(false);

  pc->skill1 = marker;
  pc->EffNor = nor;
  pc->EffKaltor = kal;
  pc->EffSkillVexa = vexa;
  pc->EffSkillNagaUltimate = naga;

  GameObject* guard = s.create("DeffenceController");
  guard->addComponent<DeffenceController>()->Deffence = shield;

  // ---- in-run controls ----
  GameObject* canvas = s.findAny("Canvas");
  if (!canvas) canvas = s.create("Canvas");
  GameObject* panel = child(*canvas, "PanelPlay");
  pc->PanelPlay = panel;

  // On a screen of another shape the stick keeps to the bottom left corner and the buttons to
  // the bottom right one; the distance and gold stay centred at the top.
  GameObject* base = uiImage(*panel, "JoystickBase", "joybase", {220, 220}, kJoystickAt,
                             {1, 1, 1, kJoystickBaseAlpha});
  base->getComponent<eng::Image>()->raycastTarget = false;
  base->addComponent<eng::ScreenAnchor>(Vec2{-1, -1});
  GameObject* knob = uiImage(*panel, "Joystick", "joyknob", {110, 110}, kJoystickAt,
                             {1, 1, 1, kJoystickKnobAlpha});
  knob->addComponent<eng::ScreenAnchor>(Vec2{-1, -1});
  knob->addComponent<JoystickMove>()->R = kJoystickR;

  // The buttons' row fades as one: the skill buttons set their own alpha by mana.
  GameObject* row = child(*panel, "ButtonRow");
  row->addComponent<eng::CanvasGroup>(kButtonRowAlpha);
  row->addComponent<eng::ScreenAnchor>(Vec2{1, -1});

  auto rowButton = [&](const char* name, const char* spr) {
    const Placed p = rowPlace(s.engine(), name);
    return skillButton(*row, name, spr, p.at, p.size);
  };
  rowButton("Skill1Button", "btnskill1")->getComponent<eng::Button>()->bind(hero, "Skill1");
  rowButton("Skill2Button", "btnskill2")->getComponent<eng::Button>()->bind(hero, "Skill2");
  rowButton("SkillVexaButton", "btnvexa")->getComponent<eng::Button>()->bind(hero, "Skillvexa");
  rowButton("SkillUltimateButton", "btnultimate")
      ->getComponent<eng::Button>()
      ->bind(hero, "SkillUltimate");

  // The transformation button. Its own sprite's fill gates the transformation; the HUD turns
  // that sprite into the recharge overlay, which its first frame makes a full cover, so the
  // first transformation comes 30 seconds into the run (the button counts them down).
  GameObject* kb = rowButton("KaltorButton", "btnkaltor");
  kb->getComponent<eng::Image>()->setFillAmount(0);
  kb->getComponent<eng::Button>()->bind(hero, "KaltorBH");
  pc->KaltorButton = kb;

  const Placed shieldAt = rowPlace(s.engine(), "DeffenceButton");
  uiImage(*row, "DeffenceButton", "btnshield", {shieldAt.size, shieldAt.size}, shieldAt.at)
      ->addComponent<DeffenceButton>();

  // ---- distance and gold ----
  GameObject* dist = child(*canvas, "DistanceLabel", {kDistanceAt.x, kDistanceAt.y, 0});
  auto* lb = dist->addComponent<eng::Label>("0 m", 44, Color{1, 1, 1, 1});
  lb->bold = true;
  lb->size = {360, 60};
  pc->lb = lb;
  dist->addComponent<eng::ScreenAnchor>(Vec2{0, 1});
  GameObject* goldIcon = uiImage(*canvas, "GoldIcon", "icongold", {40, 40}, kGoldIconAt);
  goldIcon->getComponent<eng::Image>()->raycastTarget = false;
  goldIcon->addComponent<eng::ScreenAnchor>(Vec2{0, 1});
  GameObject* gold = child(*canvas, "GoldLabel", {kGoldAt.x + 70, kGoldAt.y, 0});
  auto* lg =
      gold->addComponent<eng::Label>("0", 32, Color{1, 0.88f, 0.35f, 1}, eng::TextAlign::Left);
  lg->size = {140, 44};
  pc->lbGold = lg;
  gold->addComponent<eng::ScreenAnchor>(Vec2{0, 1});
  {
    // The scene's music; set aside, so no id of the game's objects moves.
    eng::Scene::Aside aside(s);
    s.create("Music")->addComponent<MusicPlayer>("musicrun", 0.8f);
  }
}

void linkPlayCore(eng::Scene& s) {
  GameObject* hero = s.findAny("Hero");
  PlayerControl* pc = hero ? hero->getComponent<PlayerControl>() : nullptr;
  if (!pc) return;
  // One in-run panel: whatever else was built under the name joins the hero's, so the whole
  // of it goes away at the end of the run.
  if (GameObject* mine = pc->PanelPlay.get()) {
    std::vector<GameObject*> others;
    for (auto& o : s.objects())
      if (o.get() != mine && o->name == "PanelPlay" && !o->isDestroyed()) others.push_back(o.get());
    for (GameObject* other : others) {
      auto kids = other->children();
      for (GameObject* k : kids) k->setParent(mine, true);
      s.destroyImmediate(other);
    }
  }
  if (GameObject* o = s.findAny("PanelOver")) pc->PanelOver = o;
  // The second wave spawner and the announcement are the opponents' and wired by their link.
  // Projectiles and the dragon leave when they pass the camera's area; make sure there is one.
  if (GameObject* cam = s.findWithTag("MainCamera"); cam && !cam->getComponent<eng::Collider2D>()) {
    eng::Rect view = cam->getComponent<eng::Camera>()
                         ? cam->getComponent<eng::Camera>()->worldRect()
                         : eng::Rect{-6.4f, -3.6f, 12.8f, 7.2f};
    cam->addComponent<eng::WideArea2D>(Vec2{view.w + 1, view.h + 1});
  }
}

}  // namespace game
