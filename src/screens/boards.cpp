/*
 * Shows one board at a time, polling the BoardsService for its state. Choosing a tab stores the
 * board's name and asks for a refresh; update() then rewrites the labels from whatever the service
 * holds, so an answer needs no callback. The service is looked up anew on each use and may be
 * null.
 */
#include "screens/boards.h"

#include <cmath>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/ui/ui.h"
#include "state/world.h"

namespace game {

namespace {

// The object's own label wins over one in its children; text is assigned only when it differs, as
// update() calls this repeatedly.
void setText(const eng::Ref<eng::GameObject>& o, const std::string& text) {
  if (!o) return;
  if (auto* l = o->getComponent<eng::Label>()) {
    if (l->text != text) l->text = text;
    return;
  }
  if (auto* l = o->getComponentInChildren<eng::Label>())
    if (l->text != text) l->text = text;
}

std::string distance(double score) {
  return eng::numText(static_cast<float>(score)) + " m";
}

}  // namespace

BoardsPanel::BoardsPanel() {
  expose("ShowAll", [this] { ShowAll(); });
  expose("ShowDaily", [this] { ShowDaily(); });
  // The row number is part of the exposed name, Watch0 to Watch7, and is captured by value.
  for (int i = 0; i < kRows; ++i) expose("Watch" + std::to_string(i), [this, i] { Watch(i); });
}

void BoardsPanel::onEnable() {
  // Reopening the panel keeps the last chosen board but asks for it again.
  show(board_);
}

void BoardsPanel::ShowAll() {
  show("all");
}

void BoardsPanel::ShowDaily() {
  show("daily");
}

void BoardsPanel::show(const std::string& board) {
  board_ = board;
  if (BoardsService* s = world(engine()).boards) s->refresh(board_);
  // The chosen tab stands out.
  for (auto [tab, on] : {std::pair{&allTab, board_ == "all"}, {&dailyTab, board_ == "daily"}})
    if (*tab)
      if (auto* img = (*tab)->getComponent<eng::Image>()) img->color.a = on ? 1.0f : 0.45f;
  // Fills the labels at once instead of leaving the previous board's rows up until the next
  // update.
  update();
}

void BoardsPanel::Watch(int row) {
  BoardsService* s = world(engine()).boards;
  if (!s || row < 0 || row >= kRows) return;
  const auto& top = s->board(board_).top;
  // The list can be shorter than the panel: with 5 entries, rows 5 to 7 do nothing.
  if (static_cast<size_t>(row) < top.size()) s->watch(top[static_cast<size_t>(row)].entry);
}

void BoardsPanel::update() {
  BoardsService* s = world(engine()).boards;
  if (!s) {
    setText(statusLabel, "No boards server. Start the game with --server URL.");
    setText(mineLabel, "");
    for (int i = 0; i < kRows; ++i) {
      if (rows[i]) rows[i]->setActive(false);
      if (watch[i]) watch[i]->setActive(false);
    }
    return;
  }
  const BoardsService::Board& b = s->board(board_);
  std::string status = s->status();
  // Entries already held stay up without this notice during a refresh; an error, tested last,
  // overrides both other texts.
  if (b.loading && b.top.empty()) status = "Asking the server...";
  if (!b.error.empty()) status = b.error;
  setText(statusLabel, status);
  std::string mine;
  const std::string where = board_ == "daily" ? (b.day.empty() ? "TODAY" : b.day) : "ALL TIME";
  if (b.myRank > 0)
    mine = "YOU: RANK " + std::to_string(b.myRank) + " OF " + std::to_string(b.total) + "  (" +
           distance(b.myScore) + ")  " + where;
  else
    mine = std::to_string(b.total) + " RUNS ON THE BOARD  " + where;
  setText(mineLabel, mine);
  for (int i = 0; i < kRows; ++i) {
    const bool has = static_cast<size_t>(i) < b.top.size();
    if (rows[i]) rows[i]->setActive(has);
    if (watch[i]) watch[i]->setActive(has);
    if (!has) continue;
    const BoardsService::Row& r = b.top[static_cast<size_t>(i)];
    setText(rows[i], std::to_string(r.rank) + ".  " +
                         (r.player == s->player() ? std::string("YOU")
                                                  : "PLAYER " + std::to_string(r.player)) +
                         "   " + distance(r.score));
  }
}

}  // namespace game
