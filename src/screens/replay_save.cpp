/*
 * Writes files by way of a temporary neighbour that gets its final name only when complete, and
 * uses this to keep the session's replay. SaveReplay() checks that there is a replay and a data
 * folder, fetches the text, writes it under a dated name and then hands the file to the platform.
 * Each way out reports through tell(), and lastPath_ changes only after a successful write.
 */
#include "screens/replay_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/loop/engine.h"
#include "platform/platform.h"
#include "screens/button_control.h"
#include "state/world.h"

namespace game {

namespace {
// The bytes in a fresh, synced file beside `path`, named in *tmp. False with one line in *why.
bool writeTemp(const std::string& path, const std::string& bytes, std::string* tmp,
               std::string* why, unsigned mode = 0644) {
  *tmp = path + ".XXXXXX";
  // mkstemp replaces the X's in the string itself, so *tmp holds the real name afterwards. Being
  // in the same folder as `path`, the file can later be renamed without crossing file systems.
  const int fd = mkstemp(tmp->data());
  auto fail = [&](int err) {
    *why = "cannot write " + path + ": " + std::strerror(err);
    return false;
  };
  if (fd < 0) return fail(errno);
  fchmod(fd, static_cast<mode_t>(mode));  // 0644: as an ordinary new file would be
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The error is taken before close and remove, which may overwrite errno. A write of 0 bytes
      // sets no errno, so it is reported as a full disk.
      const int err = n < 0 ? errno : ENOSPC;
      ::close(fd);
      std::remove(tmp->c_str());
      return fail(err);
    }
    // write may take only part of the bytes; the next round goes on from there.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int err = errno;
    std::remove(tmp->c_str());
    return fail(err);
  }
  return true;
}
}  // namespace

bool writeWhole(const std::string& path, const std::string& bytes, std::string* why,
                unsigned mode) {
  std::string tmp;
  if (!writeTemp(path, bytes, &tmp, why, mode)) return false;
  // rename swaps the name in one step: a reader finds the old file or the whole new one, never
  // half of it.
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    std::remove(tmp.c_str());
    *why = "cannot write " + path + ": " + std::strerror(err);
    return false;
  }
  return true;
}

bool writeNew(const std::string& path, const std::string& bytes, std::string* placed,
              std::string* why) {
  std::string tmp;
  // The placing runs only if the temporary file was written in full.
  return writeTemp(path, bytes, &tmp, why) && placeAsNew(tmp, path, placed, why);
}

ReplaySaveControl::ReplaySaveControl() {
  expose("SaveReplay", [this] { SaveReplay(); });
}

void ReplaySaveControl::tell(const std::string& line) {
  engine().log(line);
  if (auto* n = note.get()) {
    n->text = shownOnScreen(line);
    n->gameObject()->setActive(true);
  }
}

void ReplaySaveControl::SaveReplay() {
  auto& e = engine();
  const auto& sessionReplay = world(e).sessionReplay;
  std::string text, why;
  if (!sessionReplay) {
    tell("replay: no replay is kept in this session");
    return;
  }
  if (e.dataDir().empty()) {
    // A run without a data folder writes nothing, by its configuration.
    tell("replay: no data folder, the replay is not saved");
    return;
  }
  if (!sessionReplay(&text, &why)) {
    tell("replay: " + why);
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string path =
      (std::filesystem::path(e.dataDir()) / datedFileName(local, kExtension)).string();
  std::string placed;
  if (!writeNew(path, text, &placed, &why)) {
    tell("replay: " + why);
    return;
  }
  // From here on the name in use is `placed`, which differs from `path` when that name was already
  // taken.
  lastPath_ = placed;
  tell("Replay saved: " + placed);
  if (plat::Platform* p = e.platform()) {
    p->fileSaved(placed);
    p->shareFile(placed, kMimeType);  // the browser offers it as a download
  }
}

}  // namespace game
