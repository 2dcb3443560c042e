#pragma once
// The boards' panel in the menu: the top entries of the all-time board and of today's, the
// player's own best rank on each, and a WATCH button on every entry that fetches its replay and
// plays it. What the server says comes through BoardsService, which the app provides when the
// session has a server (world().boards); without one the panel says how to get one.
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/ref.h"

namespace game {

class BoardsService {
 public:
  struct Row {
    long rank = 0, entry = 0, player = 0;
    double score = 0;
  };
  struct Board {
    bool loading = false;
    std::string error;  // one line, when the latest look failed
    std::string day;    // the daily board's day
    long total = 0;
    std::vector<Row> top;
    long myRank = 0;  // 0: the player has no entry there
    double myScore = 0;
  };
  virtual ~BoardsService() = default;
  // Asks the server again for a board ("all" or "daily"); board() has it once it came.
  virtual void refresh(const std::string& board) = 0;
  virtual const Board& board(const std::string& board) const = 0;
  // Fetches an entry's replay and plays it (a window of its own on the desktop, a download in
  // the browser); the outcome shows in status().
  virtual void watch(long entry) = 0;
  virtual long player() const = 0;  // 0 until registered
  // One line: the server, whether it answers, runs waiting, the latest word.
  virtual std::string status() const = 0;
};

class BoardsPanel : public eng::Behaviour {
 public:
  static constexpr int kRows = 8;
  eng::Ref<eng::GameObject> statusLabel, mineLabel, allTab, dailyTab;
  eng::Ref<eng::GameObject> rows[kRows], watch[kRows];

  BoardsPanel();
  void onEnable() override;
  void update() override;
  void ShowAll();
  void ShowDaily();
  void Watch(int row);
  const std::string& showing() const { return board_; }

 private:
  void show(const std::string& board);
  std::string board_ = "all";
};

}  // namespace game
