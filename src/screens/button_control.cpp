#include "screens/button_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/animation/tween.h"
#include "engine/objects/engine.h"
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
  eng::E().loadScene("play");
}
void ButtonControl::shop() {
  eng::E().loadScene("shop");
}

std::string ButtonControl::storeUrl() const {
  return storeHost + "/store/apps/details?id=" + packageId;
}

void ButtonControl::ratebu() {
  eng::E().urls().open(storeUrl());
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

std::string ButtonControl::screenshotFileName(const std::tm& t) {
  return datedFileName(t, ".png");
}

// The picture goes to a fresh file of a name nobody could guess and then takes the share's
// name: whatever was planted under that name (a link to another file, say) is replaced, never
// written through.
bool ButtonControl::writeShot(const std::string& path, std::string* problem) {
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    *problem = "cannot write screenshot '" + path + "': " + std::strerror(errno);
    return false;
  }
  fchmod(fd, 0644);  // as an ordinary new file would be
  ::close(fd);
  if (!eng::E().rendering().screenshot(tmp, problem)) {
    std::remove(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    *problem = "cannot write screenshot '" + path + "': " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

eng::Routine ButtonControl::ShareScreenshot() {
  isProcessing = true;
  co_await eng::WaitForEndOfFrame();  // everything of this frame is drawn by now
  auto& e = eng::E();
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
  std::string problem;
  if (!writeShot(path, &problem)) {
    e.log("share: " +
          (problem.empty() ? std::string("the screenshot could not be saved") : problem));
    isProcessing = false;
    co_return;
  }
  if (savedNote) savedNote->text = "Screenshot saved: " + path;
  sendShareIntent(path);
  // Where the machine has a share sheet of its own (a browser), the file goes there too.
  if (plat::Platform* p = e.platform()) p->shareFile(path, "image/png");
  isProcessing = false;
}

void ButtonControl::sendShareIntent(const std::string& path) const {
  auto& rec = eng::E().bridge();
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
