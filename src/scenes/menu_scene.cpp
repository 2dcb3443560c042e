// The "Menu" scene: logo, play and shop buttons and the group toggle on a world canvas (their
// entrance moves them in world units), the five-button group with its sliding strip, the gold
// balance, the consent dialog and the how-to-play panel.
#include "engine/audio/audio.h"
#include "engine/loop/engine.h"
#include "engine/objects/scene.h"
#include "engine/render/render_system.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "presentation/goldtext_control.h"
#include "presentation/music_player.h"
#include "presentation/slide_control.h"
#include "presentation/view_fit.h"
#include "scenes/game_scenes.h"
#include "scenes/parts.h"
#include "screens/button_control.h"
#include "screens/button_grupucontrol.h"
#include "screens/button_open_control.h"
#include "screens/first_visit_howto.h"
#include "screens/menu_control.h"
#include "screens/record_label.h"
#include "screens/records.h"
#include "screens/screen_build.h"
#include "screens/tutorial.h"
#include "state/saved_settings.h"
#include "state/thumbs.h"

namespace game {

namespace {
using namespace screens;

// Start positions, off-screen, in reference pixels of the world canvas (100 = one unit); the
// entrance brings them to MenuControl's targets.
constexpr eng::Vec2 kLogoStart{350, 620};
constexpr eng::Vec2 kPlayStart{1000, -12};
constexpr eng::Vec2 kOpenStart{150, -520};
constexpr eng::Vec2 kLogoSize{560, 176};
constexpr float kToggleAngleClosed = 180;
// The group's row runs left from the toggle's place (1.5, -1).
constexpr float kGroupY = -100;
constexpr float kGroupFirstX = 55;
constexpr float kGroupStep = -92;
constexpr eng::Vec2 kGroupButton{84, 84};
// The toggle's place (MenuControl::kOpenTarget, in reference pixels across) and size.
constexpr float kOpenAt = 150, kOpenSize = 100;

constexpr const char* kStoreHost = "https://play.google.com";
constexpr const char* kPackageId = "com.herorun.game";

constexpr const char* kConsentText =
    "Hero Run is free to play and shows ads.\n"
    "With your OK we ask our ad partner only for\n"
    "non-personalised ads: they are not chosen\n"
    "from your personal data.";

// How to play: a card for each thing a run asks of the thumbs, its picture made of the
// controls' own art with the player's finger on them, its line big enough for a phone.
constexpr eng::Vec2 kHowSize{1060, 620};
constexpr eng::Vec2 kCardSize{300, 330};
constexpr float kCardY = 50, kCardStep = 345;
constexpr float kCardWordY = 128, kCardLineY = -128;
constexpr eng::Vec2 kFingerSize{52, 78};
constexpr eng::Vec2 kFingerOnButton{24, -38};  // its tip on the button's lower half
constexpr const char* kHowMore = "Attacks cost mana; the fist button makes them free for a while.";

// Makes a round button with its icon as a child named after it. No action is attached here: the
// caller or linkMenu binds the click, and until then the button does nothing of its own.
eng::GameObject* iconButton(eng::Scene& s, const char* name, eng::GameObject* parent, eng::Vec2 at,
                            eng::Vec2 size, const char* icon, float iconSize) {
  auto* b = sprite(s, name, parent, at, "roundbutton", size, kWhite, true);
  b->addComponent<eng::Button>();
  sprite(s, std::string(name) + "Icon", b, {0, 0}, icon, {iconSize, iconSize});
  return b;
}

// A how-to card: the word, the picture (added by the caller, between the two lines) and the line.
eng::GameObject* howCard(eng::Scene& s, eng::GameObject* how, const std::string& name, float x,
                         const char* word, const char* line) {
  auto* card = sprite(s, name, how, {x, kCardY}, "card", kCardSize);
  label(s, name + "Word", card, {0, kCardWordY}, word, 38, kOrange, eng::Align::Center, {260, 50});
  label(s, name + "Line", card, {0, kCardLineY}, line, 28, kWhite, eng::Align::Center, {280, 40});
  return card;
}

void howToCards(eng::Scene& s, eng::GameObject* how) {
  // Steer: the stick, its knob pushed right, the finger on the knob.
  auto* steer = howCard(s, how, "HowSteer", -kCardStep, "STEER", "DRAG THE STICK");
  sprite(s, "HowSteerBase", steer, {0, 0}, "joybase", {170, 170});
  sprite(s, "HowSteerKnob", steer, {40, 0}, "joyknob", {84, 84});
  sprite(s, "HowSteerArrow", steer, {114, 0}, "hintarrow", {32, 40})->localRotation = 90;
  sprite(s, "HowSteerFinger", steer, {40, -kFingerSize.y / 2 + 8}, "finger", kFingerSize);
  // Tap: the fire button under a tap.
  auto* tap = howCard(s, how, "HowTap", 0, "TAP", "TAP TO ATTACK");
  sprite(s, "HowTapMarks", tap, {0, 5}, "tapmarks", {180, 180});
  sprite(s, "HowTapButton", tap, {0, 5}, "btnskill1", {120, 120});
  sprite(s, "HowTapFinger", tap, kFingerOnButton, "finger", kFingerSize);
  // Hold: the shield button under a finger that stays, ringed.
  auto* hold = howCard(s, how, "HowHold", kCardStep, "HOLD", "HOLD TO SHIELD");
  sprite(s, "HowHoldRing", hold, {0, 5}, "hintring", {176, 176});
  sprite(s, "HowHoldButton", hold, {0, 5}, "btnshield", {120, 120});
  sprite(s, "HowHoldFinger", hold, kFingerOnButton, "finger", kFingerSize);
}

eng::GameObject* bigButton(eng::Scene& s, const char* name, eng::GameObject* parent, eng::Vec2 at,
                           const char* art, const char* icon, const char* text) {
  auto* b = sprite(s, name, parent, at, art, thumbs(s.engine()).size(kBigButton), kWhite, true);
  b->addComponent<eng::Button>();
  sprite(s, std::string(name) + "Icon", b, {-78, 0}, icon, {52, 52});
  label(s, std::string(name) + "Text", b, {22, 0}, text, 40, kWhite, eng::Align::Center, {170, 60});
  return b;
}
}  // namespace

void buildMenu(eng::Scene& s) {
  auto* bg = s.create("MenuBackground");
  bg->addComponent<eng::SpriteRenderer>("bgfar", eng::Vec2{12.8f, 7.2f}, "Background", 0);
  bg->addComponent<ViewFit>(ViewFit::Kind::Backdrop);
  auto* hills = s.create("MenuHills");
  hills->addComponent<eng::SpriteRenderer>("bgtile", eng::Vec2{12.8f, 7.2f}, "Background", 1);
  hills->addComponent<ViewFit>(ViewFit::Kind::Backdrop);

  // World canvas, drawn under the pixel canvas so the dialogs cover it.
  auto* world = s.create("MenuPanel");
  world->addComponent<eng::UICanvas>(eng::CanvasSpace::World, -1);

  sprite(s, "Logo", world, kLogoStart, "logo", kLogoSize);
  auto* play = bigButton(s, "PlayButton", world, kPlayStart, "buttongreen", "iconplay", "PLAY");
  auto* press = sprite(s, "PlayPress", play, {0, 0}, "button", thumbs(s.engine()).size(kBigButton),
                       {1, 1, 1, 0.45f});
  press->setActive(false);
  bigButton(s, "ShopButton", play, {0, -bigButtonStep(s.engine())}, "button", "iconshop", "SHOP");

  auto* toggle =
      iconButton(s, "ButtonOpen", world, kOpenStart, {kOpenSize, kOpenSize}, "iconopen", 60);
  toggle->localRotation = kToggleAngleClosed;

  // On a touch screen the group's buttons are a thumb's targets, a thumb's gap apart and from
  // the toggle.
  const Thumbs t = thumbs(s.engine());
  const eng::Vec2 groupButton = t.size(kGroupButton);
  const float step = -t.step(-kGroupStep, groupButton.x, groupButton.x);
  const float firstX = kOpenAt - t.step(kOpenAt - kGroupFirstX, kOpenSize, groupButton.x);
  auto* group = place(s, "ButtonGroup", world, {0, 0});
  float stripLen = -step * 5 + 30;
  auto* strip = sprite(s, "GroupSlide", group, {firstX + step * 2, kGroupY}, "panel",
                       {groupButton.y + 26, stripLen});
  strip->localRotation = 90;  // its fill grows from the toggle's side
  strip->getComponent<eng::Image>()->fillMethod = eng::FillMethod::Vertical;
  strip->addComponent<slideControl>();
  const char* names[] = {"kalButton", "leaderButton", "archeButton", "rateButton", "fbButton"};
  const char* icons[] = {"iconhowto", "iconleader", "iconsound", "iconrate", "iconshare"};
  for (int i = 0; i < 5; ++i)
    iconButton(s, names[i], group, {firstX + step * i, kGroupY}, groupButton, icons[i], 48);
  group->setActive(false);

  // Pixel canvas: gold balance, consent dialog, how-to-play panel, share note.
  auto* canvas = s.findAny("Canvas");
  sprite(s, "MenuGoldIcon", canvas, {40, 680}, "icongold", {44, 44});
  label(s, "MenuGold", canvas, {72, 680}, "0", 34, kGold, eng::Align::Left, {300, 48})
      ->addComponent<goldtextControl>();
  label(s, "ShareNote", canvas, {640, 96}, "", 22, kPale, eng::Align::Center, {1200, 34}, false);

  auto* how = place(s, "TutorialPanel", canvas, {640, 360});
  how->addComponent<eng::Image>("panel", kHowSize)->raycastTarget = true;
  label(s, "TutorialTitle", how, {0, 256}, "HOW TO PLAY", 46, kOrange, eng::Align::Center,
        {700, 60});
  howToCards(s, how);
  label(s, "TutorialText", how, {0, -160}, kHowMore, 28, kWhite, eng::Align::Center, {1000, 40},
        false);

  // Records: the phone's leaderboard lives in its game service; here the player's own. The
  // best of one run beside the total of all runs.
  auto* records = place(s, "RecordsPanel", canvas, {640, 376});
  records->addComponent<eng::Image>("panel", eng::Vec2{760, 620})->raycastTarget = true;
  label(s, "RecordsTitle", records, {0, 262}, "RECORDS", 46, kOrange, eng::Align::Center,
        {560, 60});
  label(s, "RecordsOneRun", records, {150, 208}, "ONE RUN", 24, kPale, eng::Align::Right,
        {200, 32});
  label(s, "RecordsInAll", records, {340, 208}, "IN ALL", 24, kPale, eng::Align::Right, {200, 32});
  struct Line {
    const char* name;
    const char* icon;
    const char* caption;
    RecordLabel value;
    RecordLabel total;  // no keys: nothing in that column
  };
  using K = RecordLabel::Kind;
  const std::string upgradeKeys[] = {saved::countShop(saved::hp), saved::countShop(saved::mana),
                                     saved::countShop(saved::kaltor)};
  Line lines[] = {
      {"RecordBest",
       "iconleader",
       "DISTANCE",
       {{saved::best}, K::Int, " m"},
       {{saved::totalDistance}, K::Int, " m"}},
      // Each count by a picture of what it counts.
      {"RecordKills",
       "enemy1",
       "KILLS",
       {{saved::bestEnemy}, K::Int},
       {{saved::totalEnemy}, K::Int}},
      {"RecordBosses",
       "boss1a",
       "BOSSES",
       {{saved::bestBossdie}, K::Int},
       {{saved::totalBossdie}, K::Int}},
      {"RecordUfos", "ufo1", "UFOS", {{saved::bestUFO}, K::Int}, {{saved::totalUFO}, K::Int}},
      {"RecordKaltor",
       "iconkal",
       "TRANSFORMS",
       {{saved::bestKaltor}, K::Int},
       {{saved::totalKaltor}, K::Int}},
      {"RecordRuns", "iconreplay", "RUNS", {}, {{saved::runs}, K::Int}},
      {"RecordGold", "icongold", "GOLD", {}, {{saved::gold}, K::Float}},
      {"RecordUpgrades",
       "iconshop",
       "UPGRADES",
       {},
       {{upgradeKeys[0], upgradeKeys[1], upgradeKeys[2]}, K::Int, " / 15"}},
  };
  float y = 160;
  for (const Line& line : lines) {
    sprite(s, std::string(line.name) + "Icon", records, {-330, y}, line.icon, {44, 44});
    label(s, std::string(line.name) + "Caption", records, {-298, y}, line.caption, 28, kPale,
          eng::Align::Left, {250, 44});
    // The one-run column keeps the old names, so "RecordBest" is still the best distance.
    if (!line.value.keys.empty())
      label(s, line.name, records, {150, y}, "", 32, kGold, eng::Align::Right, {200, 44})
          ->addComponent<RecordLabel>(line.value.keys, line.value.kind, line.value.suffix);
    const std::string totalName =
        line.value.keys.empty() ? std::string(line.name) : std::string(line.name) + "Total";
    label(s, totalName, records, {340, y}, "", 32, kGold, eng::Align::Right, {220, 44})
        ->addComponent<RecordLabel>(line.total.keys, line.total.kind, line.total.suffix);
    y -= 52;
  }

  // Achievements, opened from the records: each goal with its progress.
  auto* goals = place(s, "AchievementsPanel", canvas, {640, 376});
  goals->addComponent<eng::Image>("panel", eng::Vec2{820, 640})->raycastTarget = true;
  label(s, "AchievementsTitle", goals, {0, 272}, "ACHIEVEMENTS", 44, kOrange, eng::Align::Center,
        {700, 58});
  for (int i = 0; i < records::kAchievementCount; ++i)
    label(s, "Achievement" + std::to_string(i), goals, {-340, 218 - 38.0f * i}, "", 25, kWhite,
          eng::Align::Left, {700, 36}, false)
        ->addComponent<records::AchievementLine>(i);

  // The best distance on the menu itself.
  label(s, "MenuBest", canvas, {40, 632}, "", 28, kPale, eng::Align::Left, {360, 40})
      ->addComponent<RecordLabel>(std::vector<std::string>{saved::best}, K::Int, " m", "BEST ");

  auto* dialog = place(s, "GDPRDialog", canvas, {640, 360});
  anchored(sprite(s, "GDPRShade", dialog, {0, 0}, "white", {1280, 720}, {0, 0, 0, 0.55f}, true),
           kMiddle, true);
  sprite(s, "GDPRBack", dialog, {0, 0}, "dialog", {800, 450}, kWhite, true);
  label(s, "GDPRTitle", dialog, {0, 160}, "YOUR PRIVACY", 44, kOrange, eng::Align::Center,
        {700, 60});
  label(s, "GDPRText", dialog, {0, 25}, kConsentText, 28, kWhite, eng::Align::Center, {720, 190},
        false);
  auto* ok = sprite(s, "GDPROkButton", dialog, {0, -125}, "buttongreen",
                    thumbs(s.engine()).size(kBigButton), kWhite, true);
  ok->addComponent<eng::Button>();
  label(s, "GDPROkText", ok, {0, 0}, "OK", 42, kWhite, eng::Align::Center, {200, 60});
  dialog->setActive(false);

  // On a screen of another shape the gold and the best keep to the top left corner; the panels
  // stay in the middle, as the world canvas's buttons do.
  for (const char* name : {"MenuGoldIcon", "MenuGold", "MenuBest"})
    anchored(s.findAny(name), kTopLeft);
  anchored(s.findAny("ShareNote"), kBottom);
  anchorRest(canvas, kMiddle);

  auto* controller = s.create("MenuController");
  auto* mc = controller->addComponent<MenuControl>();
  mc->logo = s.findAny("Logo");
  mc->PlayButton = play;
  mc->ButtonOpen = toggle;
  mc->GDPRDialog = dialog;
  // On the controller, not an object of its own: the menu's objects stay what they were.
  auto* firstVisit = controller->addComponent<FirstVisitHowTo>();
  firstVisit->panel = how;
  firstVisit->menu = world;

  auto* actions = s.create("MenuActions");
  auto* bc = actions->addComponent<ButtonControl>();
  bc->ef = press;
  bc->storeHost = kStoreHost;
  bc->packageId = kPackageId;
  bc->savedNote = s.findAny("ShareNote")->getComponent<eng::Label>();

  auto* gc = group->addComponent<ButtonGrupucontrol>();
  gc->kalButton = s.findAny("kalButton");
  gc->leaderButton = s.findAny("leaderButton");
  gc->archeButton = s.findAny("archeButton");
  gc->rateButton = s.findAny("rateButton");
  gc->fbButton = s.findAny("fbButton");
  toggle->addComponent<ButtonOpenControl>()->groupbt = group;

  auto* tut = how->addComponent<tutorial>();
  tut->panelplay = world;
  auto* close = iconButton(s, "TutorialClose", how, {0, -240}, {96, 96}, "iconclose", 52);
  close->getComponent<eng::Button>()->bind(how, "tab1");
  how->setActive(false);
  records->addComponent<tutorial>()->panelplay = world;
  auto* closeRecords =
      iconButton(s, "RecordsClose", records, {-60, -262}, {96, 96}, "iconclose", 52);
  closeRecords->getComponent<eng::Button>()->bind(records, "tab1");
  iconButton(s, "AchievementsButton", records, {60, -262}, {96, 96}, "iconarchive", 52);
  records->setActive(false);
  goals->addComponent<tutorial>()->panelplay = world;
  auto* closeGoals =
      iconButton(s, "AchievementsClose", goals, {0, -272}, {96, 96}, "iconclose", 52);
  closeGoals->getComponent<eng::Button>()->bind(goals, "tab1");
  goals->setActive(false);
  {
    // The scene's music; set aside, so no id of the game's objects moves.
    eng::Scene::Aside aside(s);
    s.create("Music")->addComponent<MusicPlayer>("musicmenu", 0.8f);
  }
}

void linkMenu(eng::Scene& s) {
  auto* actions = s.findAny("MenuActions");
  auto bind = [&](const char* name, eng::GameObject* target, const char* op) {
    if (auto* o = s.findAny(name)) o->getComponent<eng::Button>()->bind(target, op);
  };
  bind("PlayButton", actions, "PlayButton");
  bind("ShopButton", actions, "shop");
  bind("rateButton", actions, "ratebu");
  bind("fbButton", actions, "fv");
  bind("ButtonOpen", s.findAny("ButtonOpen"), "Hien");
  bind("GDPROkButton", s.findAny("MenuController"), "GDPROk");

  eng::Ref<eng::GameObject> how(s.findAny("TutorialPanel"));
  s.findAny("kalButton")->getComponent<eng::Button>()->bind([how] {
    if (how) how->setActive(true);
  });
  eng::Ref<eng::GameObject> records(s.findAny("RecordsPanel"));
  s.findAny("leaderButton")->getComponent<eng::Button>()->bind([records] {
    if (records) records->setActive(true);
  });
  eng::Ref<eng::GameObject> goals(s.findAny("AchievementsPanel"));
  s.findAny("AchievementsButton")->getComponent<eng::Button>()->bind([records, goals] {
    if (records) records->setActive(false);
    if (goals) goals->setActive(true);
  });
  // The sound switch: its icon dims while the game is muted.
  eng::Ref<eng::GameObject> sound(s.findAny("archeButton"));
  eng::Engine& e = s.engine();
  auto showSound = [sound, &e] {
    if (!sound) return;
    const bool muted = e.audio().muted();
    for (auto* img : sound->getComponentsInChildren<eng::Image>(true))
      if (img->gameObject() != sound.get()) img->color.a = muted ? 0.3f : 1.0f;
  };
  showSound();
  sound->getComponent<eng::Button>()->bind([showSound, &e] {
    auto& a = e.audio();
    a.setMuted(!a.muted());
    e.settings().setInt(saved::mute, a.muted() ? 1 : 0);  // kept for the next launch
    showSound();
  });
}

}  // namespace game
