#include "screens/button_control.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/animation/tween.h"
#include "engine/loop/engine.h"
#include "engine/render/render_system.h"
#include "engine/services/android_bridge.h"
#include "platform/platform.h"

namespace game {

ButtonControl::ButtonControl() {
  expose("PlayButton", [this] { PlayButton(); });
  expose("gotoPlay", [this] { gotoPlay(); });
  expose("PlayGame", [this] { PlayGame(); });
  expose("shop", [this] { shop(); });
  expose("ratebu", [this] { ratebu(); });
  expose("fv", [this] { fv(); });
  exposeRoutine("ShareScreenshot", [this] { return ShareScreenshot(); });
}

void ButtonControl::PlayButton() {
  ef->setActive(true);
  eng::scaleTo(ef.operator->(), {0.75f, 0.7f, 1}, kPlayDelay);
  invoke("gotoPlay", kPlayDelay);
}

void ButtonControl::gotoPlay() {
  PlayGame();
}
void ButtonControl::PlayGame() {
  engine().loadScene("play");
}
void ButtonControl::shop() {
  engine().loadScene("shop");
}

std::string ButtonControl::storeUrl() const {
  return storeHost + "/store/apps/details?id=" + packageId;
}

void ButtonControl::ratebu() {
  engine().urls().open(storeUrl());
}

void ButtonControl::fv() {
  startRoutine("ShareScreenshot");
}

std::string datedFileName(const std::tm& t, const char* extension) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buf + std::string(extension);
}

std::string shownOnScreen(const std::string& line) {
  const char* home = std::getenv("HOME");
  std::string h = home ? home : "";
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  if (h.size() < 2) return line;  // no home, or "/": nothing to shorten
  const std::string at = h + "/";
  const size_t i = line.find(at);
  if (i == std::string::npos || (i > 0 && line[i - 1] != ' ')) return line;
  return line.substr(0, i) + "~/" + line.substr(i + at.size());
}

bool placeAsNew(const std::string& tmp, const std::string& wanted, std::string* placed,
                std::string* why) {
  const std::filesystem::path w(wanted);
  const std::string stem = (w.parent_path() / w.stem()).string(), ext = w.extension().string();
  for (int n = 1; n <= 1000; ++n) {
    const std::string name = n == 1 ? wanted : stem + "-" + std::to_string(n) + ext;
    // A hard link takes the name only if it is free; where links are not to be had (some file
    // systems, the browser's), the name is claimed by creating it exclusively, then filled.
    if (::link(tmp.c_str(), name.c_str()) == 0) {
      ::unlink(tmp.c_str());
      *placed = name;
      return true;
    }
    if (errno == EEXIST) continue;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0) ::close(fd);
    if (fd >= 0 && std::rename(tmp.c_str(), name.c_str()) == 0) {
      *placed = name;
      return true;
    }
    const int err = errno;
    if (fd >= 0) ::unlink(name.c_str());
    ::unlink(tmp.c_str());
    *why = "cannot write " + wanted + ": " + std::strerror(err);
    return false;
  }
  ::unlink(tmp.c_str());
  *why = "cannot write " + wanted + ": every name like it is taken";
  return false;
}

std::string ButtonControl::screenshotFileName(const std::tm& t) {
  return datedFileName(t, ".png");
}

// The picture goes to a fresh file of a name nobody could guess and then takes the share's
// name, or the next free one: whatever is there under that name (an earlier shot of the same
// second, a link to another file) is neither replaced nor written through.
bool ButtonControl::writeShot(const std::string& path, std::string* placed, std::string* problem) {
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    *problem = "cannot write screenshot '" + path + "': " + std::strerror(errno);
    return false;
  }
  fchmod(fd, 0644);  // as an ordinary new file would be
  ::close(fd);
  if (!engine().rendering().screenshot(tmp, problem)) {
    std::remove(tmp.c_str());
    return false;
  }
  std::string why;
  if (!placeAsNew(tmp, path, placed, &why)) {
    *problem = "cannot write screenshot '" + path + "': " + why.substr(why.rfind(": ") + 2);
    return false;
  }
  return true;
}

eng::Routine ButtonControl::ShareScreenshot() {
  isProcessing = true;
  co_await eng::WaitForEndOfFrame();  // everything of this frame is drawn by now
  auto& e = engine();
  if (e.dataDir().empty()) {
    // A run without a data folder writes nothing, by its configuration.
    e.log("share: no data folder, the screenshot is not saved");
    isProcessing = false;
    co_return;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string path = (std::filesystem::path(e.dataDir()) / screenshotFileName(local)).string();
  e.log(path);
  std::string problem, placed;
  if (!writeShot(path, &placed, &problem)) {
    e.log("share: " +
          (problem.empty() ? std::string("the screenshot could not be saved") : problem));
    isProcessing = false;
    co_return;
  }
  if (placed != path) e.log("share: " + path + " is there already; this one is " + placed);
  if (savedNote) savedNote->text = shownOnScreen("Screenshot saved: " + placed);
  sendShareIntent(placed);
  // Where the machine has a share sheet of its own (a browser), the file goes there too.
  if (plat::Platform* p = e.platform()) p->shareFile(placed, "image/png");
  isProcessing = false;
}

void ButtonControl::sendShareIntent(const std::string& path) const {
  auto& rec = engine().bridge();
  eng::JavaClass intentClass(rec, "android.content.Intent");
  eng::JavaObject intent(rec, "android.content.Intent");
  intent.call("setAction", intentClass.getStatic("ACTION_SEND"));
  eng::JavaObject activity =
      eng::JavaClass(rec, "com.herorun.game.GameActivity").getStatic("currentActivity");
  // Other apps may not open file:// addresses of ours; a file provider hands out a content
  // address and the intent grants read access to it.
  eng::JavaObject file(rec, "java.io.File", path);
  eng::JavaObject uri = eng::JavaClass(rec, "androidx.core.content.FileProvider")
                            .callStatic("getUriForFile", activity, fileProviderAuthority, file);
  intent.call("putExtra", intentClass.getStatic("EXTRA_STREAM"), uri);
  intent.call("setType", "image/png");
  intent.call("addFlags", intentClass.getStatic("FLAG_GRANT_READ_URI_PERMISSION"));
  eng::JavaObject chooser = intentClass.callStatic("createChooser", intent, kChooserTitle);
  activity.call("startActivity", chooser);
}

}  // namespace game
