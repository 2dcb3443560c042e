// The play scene's HUD (heart and mana gauges, skill-button dimming, the transformation
// button's overlay) and the game-over panel.
#include <algorithm>

#include "core/deffence_controller.h"
#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/objects/scene.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui.h"
#include "presentation/buttonsprcontrol.h"
#include "presentation/controls_make_way.h"
#include "presentation/effect_behaviours.h"
#include "presentation/first_run_hints.h"
#include "presentation/gold_count_up.h"
#include "presentation/heartbar_control.h"
#include "presentation/hit_feedback.h"
#include "presentation/kaltor_button_control.h"
#include "presentation/kaltor_button_look.h"
#include "presentation/manacontrol.h"
#include "presentation/mokaltorcontrol.h"
#include "presentation/shield_button_look.h"
#include "scenes/parts.h"
#include "screens/button_control.h"
#include "screens/panel_overcontrol.h"
#include "screens/pause_control.h"
#include "screens/records.h"
#include "screens/replay_save.h"
#include "screens/screen_build.h"
#include "state/mana_costs.h"
#include "state/thumbs.h"

namespace game {

namespace {
using namespace screens;

// HUD layout, reference pixels of the 1280x720 canvas.
constexpr eng::Vec2 kHeartGauge{250, 684};
constexpr eng::Vec2 kManaGauge{250, 640};
constexpr eng::Vec2 kGaugeFrame{400, 40};
constexpr eng::Vec2 kGaugeFill{380, 28};
constexpr float kGaugeIconX = 30;

// Mana each skill button's attack needs in the normal mode; below it the button dims.
struct SkillCost {
  const char* button;
  float mana;
};
constexpr SkillCost kSkillCosts[] = {{"Skill1Button", mana::kShotNeed},
                                     {"Skill2Button", mana::kBurstCost},
                                     {"SkillVexaButton", mana::kBeamCost},
                                     {"SkillUltimateButton", mana::kDragonCost}};

// The transformation button's overlay: dark while it recharges and while the mode runs out.
constexpr eng::Color kKaltorCover{0.05f, 0.05f, 0.12f, 0.62f};
using mana::kKaltorCost;  // shown on its button
// Costs written at the foot of each button on a dark plate of their own: the button row is
// see-through, the plate is not, so the figure reads over any background. Mana costs in the
// mana gauge's blue, the shield's in the heart's red.
constexpr eng::Color kCostInk{0.6f, 0.88f, 1, 1};
constexpr eng::Color kShieldCostInk{1, 0.62f, 0.62f, 1};
constexpr eng::Color kCostPlate{0.03f, 0.04f, 0.09f, 0.95f};
constexpr eng::Vec2 kCostPlateSize{92, 36};
constexpr float kCostFont = 28;

// First-run hints, one at a time: a ring round the stick, an arrow over the fire button, one over
// the shield, each with its line above it, kept on the screen.
constexpr float kHintGap = 12;  // between a control and its pointer, a pointer and its line
constexpr float kHintRingPad = 36;
constexpr eng::Vec2 kHintArrow{40, 50};
constexpr eng::Vec2 kHintBox{300, 40};
constexpr float kHintFont = 28;
constexpr eng::Color kHintInk{1, 1, 0.75f, 1};

// Game-over panel.
constexpr eng::Color kRunGold{0.55f, 1, 0.5f, 1};  // the gold a run brought in
constexpr eng::Vec2 kOverPanel{640, 360};
constexpr eng::Vec2 kOverSize{640, 470};
// SHARE and SAVE REPLAY: under the panel, either side of the video button, where their
// captions have room at full size.
constexpr eng::Vec2 kOverShareAt{-330, -282};
constexpr eng::Vec2 kOverSaveAt{330, -282};
constexpr eng::Vec2 kPauseAt{1225, 625};

void gauge(eng::Scene& s, eng::GameObject* panel, const char* name, eng::Vec2 at, const char* icon,
           const char* upright, const char* lying) {
  anchored(sprite(s, std::string(name) + "Frame", panel, at, "gaugeframe", kGaugeFrame), kTopLeft);
  anchored(sideFill(s, name, panel, at, upright, lying, kGaugeFill), kTopLeft);
  anchored(sprite(s, std::string(name) + "Icon", panel, {kGaugeIconX, at.y}, icon, {44, 44}),
           kTopLeft);
}

// Where an object of the in-run controls sits on their panel, in reference pixels.
eng::Vec2 onPanel(const eng::GameObject* o, const eng::GameObject* panel) {
  eng::Vec2 at;
  for (; o && o != panel; o = o->parent()) at = at + o->localPosition.xy();
  return at;
}

// What a button's action takes, at its foot. The plates sit on a row of their own over the
// buttons, outside the buttons' see-through group.
eng::GameObject* costLabel(eng::Scene& s, eng::GameObject* b, const std::string& text,
                           float buttonSize, eng::Color ink = kCostInk) {
  auto* panel = s.findAny("PanelPlay");
  auto* costs = s.findAny("CostRow");
  if (!costs) costs = anchored(place(s, "CostRow", panel, {0, 0}), kBottomRight);
  eng::Vec2 at = onPanel(b, panel) + eng::Vec2{0, -buttonSize / 2 + 14};
  at.y = std::max(at.y, kCostPlateSize.y / 2);  // a bigger button's plate stays on the screen
  auto* plate = sprite(s, b->name + "CostPlate", costs, at, "", kCostPlateSize, kCostPlate);
  return label(s, b->name + "Cost", plate, {0, 0}, text, kCostFont, ink, eng::Align::Center,
               kCostPlateSize);
}

void overRow(eng::Scene& s, eng::GameObject* panel, const char* caption, const char* icon, float y,
             const char* valueName) {
  sprite(s, std::string(valueName) + "Icon", panel, {-230, y}, icon, {44, 44});
  label(s, std::string(valueName) + "Caption", panel, {-195, y}, caption, 30, kPale,
        eng::Align::Left, {260, 44});
  label(s, valueName, panel, {250, y}, "0", 38, kGold, eng::Align::Right, {260, 48});
}

void overButton(eng::Scene& s, eng::GameObject* panel, const char* name, float x, const char* icon,
                const char* caption, const char* op) {
  auto* b = button(s, name, panel, {x, -122}, "roundbutton", {110, 110}, panel, op);
  sprite(s, std::string(name) + "Icon", b, {0, 0}, icon, {64, 64});
  label(s, std::string(name) + "Caption", panel, {x, -194}, caption, 28, kWhite, eng::Align::Center,
        {180, 38});
}

// A small button in a corner of the game-over panel, its caption under it.
void overCornerButton(eng::Scene& s, eng::GameObject* panel, const char* name, eng::Vec2 at,
                      const char* icon, const char* caption, eng::GameObject* target,
                      const char* op) {
  // A thumb's target grows upwards from where the small one stood, over its caption.
  const float size = thumbs(s.engine()).size(64.0f);
  const eng::Vec2 grown{at.x, at.y + (size - 64) / 2};
  auto* b = button(s, name, panel, grown, "roundbutton", {size, size}, target, op);
  sprite(s, std::string(name) + "Icon", b, {0, 0}, icon, {40, 40});
  label(s, std::string(name) + "Caption", panel, {at.x, at.y - 50}, caption, 28, kPale,
        eng::Align::Center, {220, 36});
}
}  // namespace

void buildPlayHud(eng::Scene& s) {
  auto* canvas = s.findAny("Canvas");

  // The in-run panel is shared with the hero's controls; whoever builds first makes it.
  auto* play = s.findAny("PanelPlay");
  if (!play) play = place(s, "PanelPlay", canvas, {0, 0});
  gauge(s, play, "HeartGauge", kHeartGauge, "iconheart", "gaugeheartv", "gaugeheart");
  s.findAny("HeartGauge")->addComponent<heartbarControl>();
  gauge(s, play, "ManaGauge", kManaGauge, "iconmana", "gaugemanav", "gaugemana");
  s.findAny("ManaGauge")->addComponent<Manacontrol>();

  // A hit: sound, vignette, shake and buzz.
  auto* hurt = place(s, "HurtFeedback", canvas, {640, 360});
  auto* vignette = sprite(s, "HurtVignette", hurt, {0, 0}, "vignette", {1280, 720});
  anchored(vignette, kMiddle, true);
  hurt->addComponent<HitFeedback>()->vignette = vignette;

  auto* over = anchored(place(s, "PanelOver", canvas, kOverPanel), kMiddle);
  over->addComponent<panelOvercontrol>();
  over->addComponent<soundOnEnable>("gameover");
  // The panel itself catches taps, so nothing behind it reacts while it is up.
  over->addComponent<eng::Image>("panel", kOverSize)->raycastTarget = true;
  label(s, "OverTitle", over, {0, 178}, "GAME OVER", 58, kOrange, eng::Align::Center, {560, 70});
  overRow(s, over, "DISTANCE (m)", "iconplay", 95, "ScoreText");
  overRow(s, over, "BEST (m)", "iconleader", 35, "BestText");
  overRow(s, over, "GOLD", "icongold", -25, "GoldText");
  s.findAny("ScoreText")->addComponent<textOverControl>();
  s.findAny("BestText")->addComponent<BestOverText>();
  s.findAny("GoldText")->addComponent<goldOvercontrol>();
  s.findAny("GoldText")->addComponent<GoldCountUp>();  // a video watched here counts up
  overButton(s, over, "ShopButton", -190, "iconshop", "SHOP", "Shop");
  overButton(s, over, "HomeButton", 0, "iconhome", "MENU", "home");
  overButton(s, over, "ReplayButton", 190, "iconreplay", "AGAIN", "rePlay");
  // What the run leaves behind: a flourish for a new best, the gold it brought in.
  auto* newBest =
      label(s, "NewBest", over, {0, 134}, "NEW BEST!", 34, kGold, eng::Align::Center, {400, 44});
  newBest->addComponent<lbeffgift>();
  newBest->setActive(false);
  auto* earned =
      label(s, "GoldEarned", over, {40, -25}, "", 28, kRunGold, eng::Align::Center, {160, 40});
  over->setActive(false);

  // Achievements reached during the run pop up under the distance for a moment.
  auto* toast = label(s, "AchievementToast", canvas, {640, 610}, "", 30, kGold, eng::Align::Center,
                      {900, 44});
  toast->addComponent<lbeffgift>();
  toast->addComponent<gifteffControl>();
  anchored(toast, kTop);
  auto* rr = s.create("RunRecords")->addComponent<records::RunRecords>();
  rr->toast = toast;
  rr->newBest = newBest;
  rr->goldEarned = earned;
  over->addComponent<records::RunOverRecords>()->records = rr;

  // Beside the video button: share a screenshot of the panel, save the replay of the session.
  // Set aside from the game's objects: they move no id and no digest of a run.
  eng::Scene::Aside aside(s);
  // Where a replay or a screenshot went, over the panel's top edge, at the size of the rest.
  auto* note = label(s, "OverSavedNote", over, {0, 262}, "", 28, kPale, eng::Align::Center,
                     {1240, 40}, false);
  note->setActive(false);
  auto* tools = s.create("OverTools", over);
  auto* share = tools->addComponent<ButtonControl>();
  share->savedNote = note->getComponent<eng::Label>();
  auto* save = tools->addComponent<ReplaySaveControl>();
  save->note = note->getComponent<eng::Label>();
  overCornerButton(s, over, "OverShareButton", kOverShareAt, "iconshare", "SHARE", tools, "fv");
  overCornerButton(s, over, "SaveReplayButton", kOverSaveAt, "iconarchive", "SAVE REPLAY", tools,
                   "SaveReplay");

  // The run's pause: a button in the top corner, under the banner's strip and above the top
  // lane, and the panel it opens over everything.
  auto* pause = s.create("Pause");
  auto* pc = pause->addComponent<PauseControl>();
  const Thumbs t = thumbs(s.engine());
  const float pauseSize = t.size(72.0f);
  const eng::Vec2 pauseAt{
      eng::EngineConfig::kReferenceWidth -
          t.fromEdge(eng::EngineConfig::kReferenceWidth - kPauseAt.x, pauseSize),
      eng::EngineConfig::kReferenceHeight -
          t.fromEdge(eng::EngineConfig::kReferenceHeight - kPauseAt.y, pauseSize)};
  auto* pb = button(s, "PauseButton", canvas, pauseAt, "roundbutton", {pauseSize, pauseSize}, pause,
                    "Pause");
  label(s, "PauseButtonMark", pb, {0, 2}, "II", 34, kWhite, eng::Align::Center, {60, 44});
  anchored(pb, kTopRight);
  auto* held = anchored(place(s, "PausePanel", canvas, {640, 360}), kMiddle);
  anchored(sprite(s, "PauseShade", held, {0, 0}, "white", {1280, 720}, {0, 0, 0, 0.55f}, true),
           kMiddle, true);
  sprite(s, "PauseBack", held, {0, 0}, "panel", {520, 380}, kWhite, true);
  label(s, "PauseTitle", held, {0, 120}, "PAUSED", 52, kOrange, eng::Align::Center, {440, 66});
  const eng::Vec2 panelButton = t.size({280, 90});
  auto* resume =
      button(s, "PauseResume", held, {0, 10}, "buttongreen", panelButton, pause, "Resume");
  label(s, "PauseResumeText", resume, {0, 0}, "RESUME", 38, kWhite, eng::Align::Center, {240, 56});
  auto* menu = button(s, "PauseMenu", held, {0, -105}, "button", panelButton, pause, "ToMenu");
  label(s, "PauseMenuText", menu, {0, 0}, "MENU", 38, kWhite, eng::Align::Center, {240, 56});
  held->setActive(false);
  // The count-in before the run goes on, over everything and catching no taps.
  auto* count = anchored(
      label(s, "PauseCount", canvas, {640, 380}, "", 150, kWhite, eng::Align::Center, {300, 180}),
      kMiddle);
  count->setActive(false);
  pc->panel = held;
  pc->button = pb;
  pc->count = count->getComponent<eng::Label>();
}

namespace {
// Opponents and shots flying under the controls are not hidden by them: each group fades while
// one is drawn over it. Run after the cost row exists.
void linkControlsMakeWay(eng::Scene& s) {
  if (s.findAny("ControlsMakeWay")) return;
  auto* way = s.create("ControlsMakeWay")->addComponent<ControlsMakeWay>();
  for (const char* name : {"ButtonRow", "CostRow", "JoystickBase", "Joystick"}) {
    auto* o = s.findAny(name);
    if (!o) continue;
    auto* cg = o->getComponent<eng::CanvasGroup>();
    if (!cg) cg = o->addComponent<eng::CanvasGroup>(1.0f);
    way->groups.push_back({eng::Ref<eng::GameObject>(o), cg->alpha});
  }
}
}  // namespace

void linkPlayHud(eng::Scene& s) {
  // The first run's hints, each pointing at the control it teaches.
  if (auto* play = s.findAny("PanelPlay"); play && !s.findAny("FirstRunHints")) {
    auto* hints = s.create("FirstRunHints")->addComponent<FirstRunHints>();
    auto hint = [&](int step, const std::string& name, const char* controlName, bool ring,
                    const char* text) {
      auto* control = s.findAny(controlName);
      auto* img = control ? control->getComponent<eng::Image>() : nullptr;
      if (!img) return;
      const eng::Vec2 at = onPanel(control, play);
      const eng::Vec2 size = img->size;
      // Kept by the same screen edge as its control on a screen of another shape.
      auto* root = anchored(place(s, name, play, {0, 0}), ring ? kBottomLeft : kBottomRight);
      eng::GameObject* pointer = nullptr;
      float top = 0;
      if (ring) {
        const float d = std::max(size.x, size.y) + kHintRingPad;
        pointer = sprite(s, name + "Ring", root, at, "hintring", {d, d});
        top = at.y + d / 2 * (1 + FirstRunHints::kPulse);
      } else {
        // At rest the arrow stands its bob's length above the gap, so it never reaches the button.
        const eng::Vec2 p{at.x,
                          at.y + size.y / 2 + kHintGap + FirstRunHints::kBob + kHintArrow.y / 2};
        pointer = sprite(s, name + "Arrow", root, p, "hintarrow", kHintArrow);
        top = p.y + kHintArrow.y / 2;
      }
      const float x = std::clamp(at.x, kHintBox.x / 2 + 8, 1280 - kHintBox.x / 2 - 8);
      label(s, name + "Text", root, {x, top + kHintGap + kHintBox.y / 2}, text, kHintFont, kHintInk,
            eng::Align::Center, kHintBox)
          ->addComponent<lbeffgift>();
      hints->hints[step] = eng::Ref<eng::GameObject>(root);
      hints->pointers[step] = eng::Ref<eng::GameObject>(pointer);
    };
    hint(FirstRunHints::Stick, "HintStick", "JoystickBase", true, "DRAG TO MOVE");
    hint(FirstRunHints::Attack, "HintAttack", "Skill1Button", false, "TAP TO ATTACK");
    hint(FirstRunHints::Shield, "HintShield", "DeffenceButton", false, "HOLD TO SHIELD");
    for (const auto& [name, mana] : kSkillCosts)
      if (auto* b = s.findAny(name)) hints->attacks.emplace_back(b->getComponent<eng::Button>());
    hints->shield = s.findAny("Deffence");
  }
  if (auto* rro = s.findAny("RunRecords"))
    if (auto* rr = rro->getComponent<records::RunRecords>()) {
      rr->shield = s.findAny("Deffence");
      rr->bossBar = s.findAny("BossBar");
    }
  bool maskArt = s.engine().rendering().hasSprite("btnmask");
  for (const auto& [name, mana] : kSkillCosts) {
    auto* b = s.findAny(name);
    auto* img = b ? b->getComponent<eng::Image>() : nullptr;
    if (!img || b->getComponent<buttonsprcontrol>()) continue;
    b->addComponent<buttonsprcontrol>(mana);
    auto* dim = sprite(s, std::string(name) + "Dim", b, {0, 0}, maskArt ? "btnmask" : "roundbutton",
                       img->size, {1, 1, 1, 0});
    dim->addComponent<mokaltorcontrol>(mana);
    costLabel(s, b, eng::numText(mana), img->size.y);
  }

  // The shield's price in heart points, and its warning when a block would end the run.
  auto* shieldButton = s.findAny("DeffenceButton");
  auto* shield = s.findAny("Deffence");
  auto* col = shield ? shield->getComponent<DefenceCol>() : nullptr;
  if (shieldButton && col && !shieldButton->getComponent<ShieldButtonLook>()) {
    auto* img = shieldButton->getComponent<eng::Image>();
    auto* price = costLabel(s, shieldButton, "-" + eng::numText(col->dame) + " HP",
                            img ? img->size.y : 96, kShieldCostInk);
    auto* look = shieldButton->addComponent<ShieldButtonLook>();
    look->button = img;
    look->price = price->getComponent<eng::Label>();
    look->cost = col->dame;
  }

  linkControlsMakeWay(s);
  // After the run, a reward on the game-over panel counts up on the run's gold label too.
  if (auto* g = s.findAny("GoldLabel"); g && !g->getComponent<GoldCountUp>())
    g->addComponent<GoldCountUp>()->onlyAfterTheRun = true;

  // The hero reads the recharge from the transformation button's own sprite, so that sprite
  // becomes the overlay and the button's art moves onto a base just beneath it.
  auto* kb = s.findAny("KaltorButton");
  auto* kimg = kb ? kb->getComponent<eng::Image>() : nullptr;
  if (kimg && !kb->getComponentInChildren<KaltorButtonControl>(true)) {
    auto* base = s.create("KaltorButtonBase", kb->parent());
    base->localPosition = kb->localPosition;
    base->localScale = kb->localScale;
    auto* art = base->addComponent<eng::Image>(kimg->sprite, kimg->size, kimg->color);
    art->raycastTarget = false;
    kb->setParent(base, false);
    kb->localPosition = {0, 0, 0};
    kb->localScale = {1, 1, 1};
    kimg->sprite = "btnkaltorfill";
    kimg->color = kKaltorCover;
    kimg->fillMethod = eng::FillMethod::None;  // the first frame turns it into a full cover
    kb->addComponent<KaltorButtonControl>();
    // Seconds to wait (or of the powered mode left) in the middle, the cost at the foot.
    auto* count =
        label(s, "KaltorCountdown", base, {0, 12}, "", 46, kWhite, eng::Align::Center, {120, 60});
    costLabel(s, base, eng::numText(kKaltorCost), kimg->size.y);
    auto* look = base->addComponent<KaltorButtonLook>();
    look->cover = kimg;
    look->countdown = count->getComponent<eng::Label>();
    look->pulsed = base;
    look->cost = kKaltorCost;
  }
}

}  // namespace game
