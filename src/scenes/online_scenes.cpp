// The daily challenge's button beside PLAY in the menu, and the boards' panel. Set aside from the
// game's objects: no id of the game's moves and no digest sees them, so a session that never
// presses them plays as before.
#include "engine/objects/scene.h"
#include "engine/ui/ui.h"
#include "scenes/parts.h"
#include "screens/boards.h"
#include "screens/daily_control.h"
#include "screens/screen_build.h"
#include "screens/tutorial.h"
#include "state/thumbs.h"
#include "state/world.h"

namespace game {

namespace {
using namespace screens;
constexpr eng::Vec2 kDailyAt{0, -208};  // under SHOP, under PLAY: it flies in with them
constexpr eng::Vec2 kDailySize{260, 90};
constexpr eng::Vec2 kTabSize{240, 60};
constexpr eng::Vec2 kWatchSize{150, 44};

eng::GameObject* textButton(eng::Scene& s, const std::string& name, eng::GameObject* parent,
                            eng::Vec2 at, eng::Vec2 size, const char* text, float fontSize,
                            eng::GameObject* target, const std::string& op) {
  auto* b = button(s, name, parent, at, "button", size, target, op);
  label(s, name + "Text", b, {0, 0}, text, fontSize, kWhite, eng::Align::Center,
        {size.x - 10, size.y - 6});
  return b;
}
}  // namespace

void buildDailyButton(eng::Scene& s) {
  auto* play = s.findAny("PlayButton");
  auto* actions = s.findAny("MenuActions");
  if (!play || !actions) return;
  eng::Scene::Aside aside(s);
  actions->addComponent<DailyControl>();
  // Two steps of the column under PLAY, a thumb's gap under SHOP on a touch screen.
  const eng::Vec2 at{kDailyAt.x, kDailyAt.y * bigButtonStep(s.engine()) / 104};
  auto* b = button(s, "DailyButton", play, at, "buttongreen", thumbs(s.engine()).size(kDailySize),
                   actions, "Daily");
  sprite(s, "DailyButtonIcon", b, {-78, 0}, "iconleader", {52, 52});
  label(s, "DailyButtonText", b, {22, 0}, "DAILY", 40, kWhite, eng::Align::Center, {170, 60});
}

void buildBoardsPanel(eng::Scene& s) {
  auto* canvas = s.findAny("Canvas");
  auto* records = s.findAny("RecordsPanel");
  auto* world = s.findAny("MenuPanel");
  auto* leader = s.findAny("leaderButton");
  if (!canvas || !records || !world || !leader) return;
  eng::Scene::Aside aside(s);
  auto* panel = place(s, "BoardsPanel", canvas, {640, 376});
  panel->addComponent<eng::Image>("panel", eng::Vec2{860, 640})->raycastTarget = true;
  auto* bp = panel->addComponent<BoardsPanel>();
  label(s, "BoardsTitle", panel, {0, 272}, "BOARDS", 46, kOrange, eng::Align::Center, {560, 60});
  bp->allTab =
      textButton(s, "BoardsAll", panel, {-130, 212}, kTabSize, "ALL TIME", 30, panel, "ShowAll");
  bp->dailyTab =
      textButton(s, "BoardsDaily", panel, {130, 212}, kTabSize, "TODAY", 30, panel, "ShowDaily");
  bp->mineLabel =
      label(s, "BoardsMine", panel, {0, 160}, "", 26, kGold, eng::Align::Center, {800, 36});
  for (int i = 0; i < BoardsPanel::kRows; ++i) {
    const float y = 112 - 42.0f * static_cast<float>(i);
    bp->rows[i] = label(s, "BoardsRow" + std::to_string(i), panel, {-370, y}, "", 27, kWhite,
                        eng::Align::Left, {560, 38});
    bp->watch[i] = textButton(s, "BoardsWatch" + std::to_string(i), panel, {320, y}, kWatchSize,
                              "WATCH", 22, panel, "Watch" + std::to_string(i));
  }
  bp->statusLabel = label(s, "BoardsStatus", panel, {0, -215}, "", 20, kPale, eng::Align::Center,
                          {820, 30}, false);
  panel->addComponent<tutorial>()->panelplay = world;
  auto* close =
      button(s, "BoardsClose", panel, {-60, -272}, "roundbutton", {96, 96}, panel, "tab1");
  sprite(s, "BoardsCloseIcon", close, {0, 0}, "iconclose", {52, 52});
  eng::Ref<eng::GameObject> boards(panel), recs(records);
  auto* toRecords =
      button(s, "BoardsRecords", panel, {60, -272}, "roundbutton", {96, 96}, [boards, recs] {
        if (boards) boards->setActive(false);
        if (recs) recs->setActive(true);
      });
  sprite(s, "BoardsRecordsIcon", toRecords, {0, 0}, "iconleader", {52, 52});
  panel->setActive(false);
  // From the records to the boards, and the group's leader button straight to the boards when
  // the session has a server (without one it opens the records, as it always did).
  auto* toBoards =
      button(s, "BoardsButton", records, {-232, -262}, "button", {210, 60}, [boards, recs] {
        if (recs) recs->setActive(false);
        if (boards) boards->setActive(true);
      });
  label(s, "BoardsButtonText", toBoards, {0, 0}, "BOARDS", 28, kWhite, eng::Align::Center,
        {200, 50});
  if (game::world().boards) {
    auto* b = leader->getComponent<eng::Button>();
    b->onClick.clear();
    b->bind([boards] {
      if (boards) boards->setActive(true);
    });
  }
}

}  // namespace game
