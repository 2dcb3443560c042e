/*
 * Folds a run's counters into the saved bests and totals and unlocks the achievements those
 * figures reach. The functions pass plain values along: saved() reads the store, withRun() adds a
 * run to a copy, unlockReached() tests that copy against the table, and saveRun() writes back what
 * changed. RunRecords drives them during play and once more at the end. Because withRun() adds to
 * totals, a run may only be folded into figures that do not hold it yet.
 */
#include "screens/records.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/ui.h"
#include "state/run_state.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game::records {

namespace {

int readInt(const eng::SettingsStore& p, const char* key) {
  return p.getInt(key);
}

std::string key(const Achievement& a) {
  return std::string(saved::achievementPrefix) + a.name;
}

}  // namespace

// The order matters to the labels: AchievementLine picks its entry by position, so inserting a row
// in the middle shifts what later lines show. The saved unlocks go by name and are not affected.
const Achievement kAchievements[] = {
    {"FirstBoss", "First boss down", 1, [](const Figures& f) { return f.totalBossdie; }},
    {"Bosses10", "Ten bosses down", 10, [](const Figures& f) { return f.totalBossdie; }},
    {"Kills100Run", "100 kills in one run", 100, [](const Figures& f) { return f.bestEnemy; }},
    {"Kills1000", "1,000 kills in all", 1000, [](const Figures& f) { return f.totalEnemy; }},
    {"Ufos5", "5 UFOs shot down", 5, [](const Figures& f) { return f.totalUFO; }},
    {"Run500", "500 m in one run", 500, [](const Figures& f) { return f.best; }},
    {"Run1000", "1,000 m in one run", 1000, [](const Figures& f) { return f.best; }},
    {"Run2000", "2,000 m in one run", 2000, [](const Figures& f) { return f.best; }},
    {"NoShield300", "300 m without the shield", 300,
     [](const Figures& f) { return f.bestWithoutShield; }},
    {"Kaltor3Run", "3 transformations in one run", 3,
     [](const Figures& f) { return f.bestKaltor; }},
    {"Distance10k", "10,000 m in all", 10000, [](const Figures& f) { return f.totalDistance; }},
    {"Runs10", "10 runs played", 10, [](const Figures& f) { return f.runs; }},
};
const int kAchievementCount = static_cast<int>(std::size(kAchievements));

// bestWithoutShield has no saved key and stays 0 here; only withRun() gives it a value.
Figures saved(const eng::SettingsStore& p) {
  Figures f;
  f.best = readInt(p, saved::best);
  f.bestEnemy = readInt(p, saved::bestEnemy);
  f.bestUFO = readInt(p, saved::bestUFO);
  f.bestBossdie = readInt(p, saved::bestBossdie);
  f.bestKaltor = readInt(p, saved::bestKaltor);
  f.totalEnemy = readInt(p, saved::totalEnemy);
  f.totalUFO = readInt(p, saved::totalUFO);
  f.totalBossdie = readInt(p, saved::totalBossdie);
  f.totalKaltor = readInt(p, saved::totalKaltor);
  f.totalDistance = readInt(p, saved::totalDistance);
  f.runs = readInt(p, saved::runs);
  return f;
}

Figures withRun(Figures f, const Run& r, bool runEnded) {
  // The fraction is dropped, so a score of 499.9 counts as 499 and does not reach a 500 m goal; a
  // negative score counts as 0.
  const int distance = std::max(0, static_cast<int>(r.score));
  f.best = std::max(f.best, distance);
  f.bestEnemy = std::max(f.bestEnemy, r.enemies);
  f.bestUFO = std::max(f.bestUFO, r.ufos);
  f.bestBossdie = std::max(f.bestBossdie, r.bosses);
  f.bestKaltor = std::max(f.bestKaltor, r.kaltors);
  f.totalEnemy += r.enemies;
  f.totalUFO += r.ufos;
  f.totalBossdie += r.bosses;
  f.totalKaltor += r.kaltors;
  f.totalDistance += distance;
  // A look in mid-run passes false, so the run in progress does not count as played until it is
  // over.
  f.runs += runEnded ? 1 : 0;
  // Assigned, not compared with the old value: this figure speaks of the given run alone, and
  // falls back to 0 once the shield has been used.
  f.bestWithoutShield = r.shieldUsed ? 0 : distance;
  return f;
}

bool unlocked(const eng::SettingsStore& p, const Achievement& a) {
  // Only a stored 1 means unlocked; any other number leaves the achievement open to be earned.
  return p.getInt(key(a)) == 1;
}

int unlockReached(eng::SettingsStore& p, const Figures& f, std::string* firstTitle) {
  int n = 0;
  for (const Achievement& a : kAchievements) {
    // The figure first: it is at hand, and a run asks every frame.
    if (a.progress(f) < a.goal || unlocked(p, a)) continue;
    // This flag is what makes later calls skip the achievement, so it is counted and announced
    // once.
    p.setInt(key(a), 1);
    // Only the first title is handed out, and the caller gets the rest as a number. With nothing
    // unlocked *firstTitle is left as it was.
    if (n++ == 0 && firstTitle) *firstTitle = a.title;
  }
  return n;
}

void saveRun(eng::SettingsStore& p, const Run& r) {
  const Figures before = saved(p);
  const Figures f = withRun(before, r, true);
  // Only what changed is written: every write is a commit.
  auto put = [&](const char* k, int was, int now) {
    // With a saved best of 40 kills and a total of 200, a run of 35 leaves the best alone and
    // writes only the total, 235.
    if (now != was) p.setInt(k, now);
  };
  put(saved::bestEnemy, before.bestEnemy, f.bestEnemy);
  put(saved::bestUFO, before.bestUFO, f.bestUFO);
  put(saved::bestBossdie, before.bestBossdie, f.bestBossdie);
  put(saved::bestKaltor, before.bestKaltor, f.bestKaltor);
  put(saved::totalEnemy, before.totalEnemy, f.totalEnemy);
  put(saved::totalUFO, before.totalUFO, f.totalUFO);
  put(saved::totalBossdie, before.totalBossdie, f.totalBossdie);
  put(saved::totalKaltor, before.totalKaltor, f.totalKaltor);
  put(saved::totalDistance, before.totalDistance, f.totalDistance);
  put(saved::runs, before.runs, f.runs);
}

// ---- in the play scene ----

namespace {
bool sameFigures(const Run& a, const Run& b) {
  // Exact comparison of the float score is right here: the question is whether anything changed at
  // all, not whether two distances are close.
  return a.score == b.score && a.enemies == b.enemies && a.ufos == b.ufos && a.bosses == b.bosses &&
         a.kaltors == b.kaltors && a.shieldUsed == b.shieldUsed;
}
}  // namespace

void RunRecords::start() {
  goldAtStart_ = engine().settings().getFloat(saved::gold);
  // Kept from the start of the run because the game-over panel raises the saved best itself;
  // runOver() compares with this copy and so does not depend on which of them runs first.
  bestAtStart_ = engine().settings().getInt(saved::best);
  if (auto* t = toast.get()) t->setActive(false);
}

Run RunRecords::current() const {
  Run r;
  r.score = world(engine()).run.score;
  r.enemies = world(engine()).run.countEnemy;
  r.ufos = world(engine()).run.countUFO;
  r.bosses = world(engine()).run.countBossdie;
  r.kaltors = world(engine()).run.countKaltor;
  r.shieldUsed = shieldUsed_;
  return r;
}

void RunRecords::update() {
  if (over_) return;
  // Once set, the flag stays set for the run, even when the shield goes down again.
  if (auto* s = shield.get(); s && s->activeInHierarchy()) shieldUsed_ = true;
  // Earned in the frame its figure gets there: a run that ends a moment later keeps it. With the
  // run's figures and the saved ones as they were at the last look, nothing new can be reached.
  const Run run = current();
  auto& p = engine().settings();
  const uint64_t revision = p.revision();
  // The revision is compared too, so a change in the settings leads to a fresh look even if the
  // run's own figures stood still.
  if (looked_ && revision == lookedRevision_ && sameFigures(run, lookedRun_)) return;
  std::string title;
  if (const int n = unlockReached(p, withRun(saved(p), run, false), &title); n > 0)
    showToast(title, n - 1);
  looked_ = true;
  lookedRun_ = run;
  // Read again after unlockReached(), since the unlocks it may have written belong to this look
  // and should not cause another.
  lookedRevision_ = p.revision();
}

void RunRecords::showToast(const std::string& title, int more) {
  auto* t = toast.get();
  if (!t) return;
  if (auto* lb = t->getComponent<eng::Label>())
    lb->text = "ACHIEVEMENT: " + title + (more > 0 ? " (+" + eng::numText(more) + ")" : "");
  t->setActive(false);  // shown again from the start
  t->setActive(true);
}

void RunRecords::runOver() {
  // A second call would add the run to the totals again. The same flag stops update(), which would
  // otherwise fold the run into figures that already include it.
  if (over_) return;
  over_ = true;
  const Run r = current();
  // The figures with this run in them, its distance included (the best distance itself is
  // saved by the game-over panel, later).
  auto& p = engine().settings();
  // Must come before saveRun(). With 950 kills saved and 30 in this run the total is 980; worked
  // out after the save it would be 1010 and unlock the 1,000 kills too early.
  const Figures withThisRun = withRun(saved(p), r, true);
  saveRun(p, r);
  std::string title;
  if (const int n = unlockReached(p, withThisRun, &title); n > 0) showToast(title, n - 1);
  // Whole metres are compared and a tie is no new best: 500.9 against a saved 500 leaves the mark
  // off.
  if (auto* nb = newBest.get()) nb->setActive(static_cast<int>(r.score) > bestAtStart_);
  if (auto* g = goldEarned.get())
    if (auto* lb = g->getComponent<eng::Label>())
      lb->text = std::string("+").append(
          eng::numText(std::max(0.0f, engine().settings().getFloat(saved::gold) - goldAtStart_)));
  if (auto* b = bossBar.get(); b && b->activeSelf()) b->setActive(false);
}

void RunOverRecords::onEnable() {
  if (auto* r = records.get()) r->runOver();
}

std::string AchievementLine::text() const {
  if (index < 0 || index >= kAchievementCount) return "";
  const Achievement& a = kAchievements[index];
  const auto& store = engine().settings();
  // An empty run changes no best or total, so this shows the saved figures. The goal without the
  // shield therefore reads 0 until it is unlocked, as its distance is not saved.
  const int p = std::clamp(a.progress(withRun(saved(store), Run{}, false)), 0, a.goal);
  // A figure that has reached its goal reads as done even if the unlock itself is not in the
  // store.
  if (unlocked(store, a) || p >= a.goal) return std::string(a.title) + "   DONE";
  return std::string(a.title) + "   " + eng::numText(p) + " / " + eng::numText(a.goal);
}

void AchievementLine::onEnable() {
  if (auto* lb = getComponent<eng::Label>()) lb->text = text();
}

}  // namespace game::records
