/*
 * Turns a press into a rewarded video, pays gold for it and starts a cooldown whose end is kept in
 * the settings as UTC text. awake() builds the settings key first and then loads the saved end
 * with it. state() weighs that end against the clock and the manager's video, and the label, the
 * image and ShowAd() follow it. ShowAd() hands the manager a callback that later pays through
 * pay(), whether or not the button still exists.
 */
#include "ads/video_button.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/loop/engine.h"
#include "engine/objects/number_text.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"
#include "state/world.h"

namespace game {

namespace {
// Days from 1970-01-01 to a civil date (proleptic Gregorian), so no time-zone state is touched.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is taken to start in March, which puts the leap day last; January and February belong
  // to the year before. 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
  // 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. The last term keeps the era's final day inside
  // it: doe 146096 gives 145999 / 365 = 399, where 146000 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
unsigned daysInMonth(int y, unsigned m) {
  static const unsigned k[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : k[m - 1];
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}
}  // namespace

std::string formatUtc(UtcSeconds t) {
  // Rounds down for times before 1970 so that secs stays in 0 to 86399: t = -1 gives day -1 and
  // 86399, printed as 1969-12-31 23:59:59.
  std::int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
  std::int64_t secs = t - days * 86400;
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

std::optional<UtcSeconds> parseUtc(const std::string& raw) {
  std::string s = trim(raw);
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) s.pop_back();
  // yyyy-MM-dd HH:mm:ss, exactly 19 characters.
  if (s.size() != 19) return std::nullopt;
  // Has no bounds check of its own and relies on the length test above.
  auto digits = [&](size_t at, size_t n, int& out) {
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, se;
  if (!digits(0, 4, y) || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' || !digits(8, 2, d) ||
      (s[10] != ' ' && s[10] != 'T' && s[10] != 't') || !digits(11, 2, h) || s[13] != ':' ||
      !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, se))
    return std::nullopt;
  // The month is checked before daysInMonth() uses it as an index. 2023-02-29 is refused here, and
  // so is a leap second such as 23:59:60.
  if (mo < 1 || mo > 12 || d < 1 || d > static_cast<int>(daysInMonth(y, mo)) || h > 23 || mi > 59 ||
      se > 59)
    return std::nullopt;
  return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
}

UtcSeconds buttonshowvideo::systemUtcNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

UtcSeconds buttonshowvideo::utcNow(eng::Engine& engine) {
  const World& w = world(engine);
  return w.utcNow ? w.utcNow() : systemUtcNow();
}

void buttonshowvideo::awake() {
  // The per-scene id is given in creation order, so the same button finds its cooldown again in
  // the next launch.
  _keyCooldownTime = saved::cooldownPrefix + obj().name + std::to_string(obj().id());
  _rewardCooldownTime = GetCooldownTime();
  expose("ShowAd", [this] { ShowAd(); });
  if (auto* b = getComponent<eng::Button>()) b->bind([this] { ShowAd(); });
}

UtcSeconds buttonshowvideo::GetCooldownTime() {
  if (_rewardCooldownTime) return *_rewardCooldownTime;
  auto& p = engine().settings();
  if (!p.hasKey(_keyCooldownTime)) {
    // With no saved end, now stands in for it, so no cooldown runs; nothing is written to the
    // settings.
    _rewardCooldownTime = utcNow(engine());
    return *_rewardCooldownTime;
  }
  const std::string text = p.getString(_keyCooldownTime);
  auto parsed = parseUtc(text);
  if (!parsed) {
    // Left as it is; the next reward writes a good one over it.
    engine().log("Cooldown time of " + obj().name + " cannot be read (\"" + text +
                 "\"); no cooldown");
    _rewardCooldownTime = utcNow(engine());
    return *_rewardCooldownTime;
  }
  _rewardCooldownTime = *parsed;
  if (engine().isDevelopmentBuild()) {
    // A development build drops a cooldown earned before this launch. With cooldownTime 300, a
    // saved end of 1300 means a reward at 1000; at clock 1100 after 50 seconds of play the launch
    // was at 1050, so it is reset.
    const double started = static_cast<double>(utcNow(engine())) - engine().time.time;
    const double lastReward = static_cast<double>(*parsed) - cooldownTime;
    if (started > lastReward) ResetCooldownTime();
  }
  return *_rewardCooldownTime;
}

void buttonshowvideo::SetCooldownTime(UtcSeconds t) {
  _rewardCooldownTime = t;
  engine().settings().setString(_keyCooldownTime, formatUtc(t));
}

void buttonshowvideo::ResetCooldownTime() {
  engine().log("Cooldown time reset for: " + obj().name);
  SetCooldownTime(utcNow(engine()));
}

long buttonshowvideo::secondsLeft() const {
  if (!_rewardCooldownTime) return 0;
  const UtcSeconds left = *_rewardCooldownTime - utcNow(engine());
  return left > 0 ? static_cast<long>(left) : 0;
}

bool buttonshowvideo::IsReady() const {
  auto m = AdsManager::Instance(engine());
  return _rewardCooldownTime && utcNow(engine()) > *_rewardCooldownTime && m && m->isVideoReady();
}

buttonshowvideo::State buttonshowvideo::state() const {
  // The cooldown outranks a loaded video. At its exact end secondsLeft() is 0, so the state moves
  // on instead of showing 0:00.
  if (_rewardCooldownTime && utcNow(engine()) <= *_rewardCooldownTime && secondsLeft() > 0)
    return State::Cooldown;
  auto m = AdsManager::Instance(engine());
  if (m && m->isVideoReady()) return State::Ready;
  if (m && m->isVideoLoading()) return State::Loading;
  return State::NoVideo;
}

std::string buttonshowvideo::stateText() const {
  switch (state()) {
    case State::Ready: {
      auto m = AdsManager::Instance(engine());
      return std::string("+").append(eng::numText(m ? m->rewardAmount : 0.0f));
    }
    case State::Loading:
      return "Loading...";
    case State::NoVideo:
      return "No video yet";  // a press asks for one
    case State::Cooldown: {
      long s = secondsLeft();
      char buf[32];
      // 125 seconds left reads 2:05.
      std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
      return buf;
    }
  }
  return "";
}

void buttonshowvideo::ShowAd() {
  // No gold farming: a press during the cooldown does nothing (the label shows the time left).
  if (state() == State::Cooldown) return;
  auto m = AdsManager::Instance(engine());
  if (!m) {
    engine().log("ShowAd: there is no AdsManager");
    return;
  }
  // The button may be gone when the reward is paid, so the callback holds a reference it can test
  // and its own copies of the key and the cooldown.
  eng::Ref<buttonshowvideo> self(this);
  const std::string key = _keyCooldownTime;
  const float cooldown = cooldownTime;
  // Not loaded: this asks the manager for one, and nothing is shown now.
  m->ShowVideoReward([self, key, cooldown](AdsManager& sender, const AdReward& reward) {
    if (auto* b = self.get())
      b->OnRewarded(sender, reward);
    else
      payOrphan(sender.engine(), key, cooldown);
  });
}

namespace {
// Gold and cooldown are judged separately, so an amount of 0 still starts the cooldown. A live
// button's store also updates its cached end; an orphan's writes just the settings.
void pay(eng::Engine& e, float amount, float cooldown,
         const std::function<void(UtcSeconds)>& store) {
  auto& p = e.settings();
  if (amount > 0) {
    p.setFloat(saved::gold, p.getFloat(saved::gold) + amount);
    e.log("The player has earned a reward!");
  }
  if (cooldown > 0) {
    // Rounded up to whole seconds: a cooldown of 2.5 at clock 1000 ends at 1003.
    store(buttonshowvideo::utcNow(e) + static_cast<UtcSeconds>(std::ceil(cooldown)));
    e.log("Next ad is available in " + eng::numText(cooldown) + " seconds.");
  }
}
}  // namespace

void buttonshowvideo::OnRewarded(AdsManager& sender, const AdReward&) {
  pay(engine(), sender.rewardAmount, cooldownTime, [this](UtcSeconds t) { SetCooldownTime(t); });
}

void buttonshowvideo::payOrphan(eng::Engine& e, const std::string& key, float cooldown) {
  auto m = AdsManager::Instance(e);
  // With no manager the amount is 0 and only the cooldown is stored. The lambda can hold
  // references because pay() calls it before returning.
  pay(e, m ? m->rewardAmount : 0.0f, cooldown,
      [&e, &key](UtcSeconds t) { e.settings().setString(key, formatUtc(t)); });
}

void buttonshowvideo::reportState(nlohmann::json& out) const {
  out["state"] = stateText();
}

void buttonshowvideo::update() {
  const State s = state();
  if (label) label->text = stateText();
  if (image) {
    // Dimmed in every state but Ready, though a press with no video still asks for one.
    const float v = s == State::Ready ? 1.0f : 0.55f;
    image->color = {v, v, v, 1};
  }
}

}  // namespace game
