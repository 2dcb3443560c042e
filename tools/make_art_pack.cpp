// Paints the art a start shows first and packs it beside the game (engine/render/art_pack.h):
// the game itself is started twice headless for one frame, as a player's first start and a
// later one, then for a new player's first seconds, with the art pack off and an empty
// cache of its own; every picture those starts painted into the cache goes into the pack,
// stamped with the game's build id.
//   herorun_art_pack OUT.art HERORUN
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/art_pack.h"

namespace {

// A new player's first seconds: the consent given, the menu comes in; the frame it is in is
// drawn (headless, a frame is drawn when a screenshot asks for it).
constexpr const char* kEntrance = "60 tap GDPROkButton\n200 screenshot ";
constexpr const char* kEntranceFrames = "201";

int fail(const std::string& why) {
  std::fprintf(stderr, "herorun_art_pack: %s\n", why.c_str());
  return 1;
}

bool start(const std::string& game, const std::string& cache, const std::string& data,
           const char* frames = "1", const std::string& script = "") {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("HERORUN_ART_PACK", "0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("HERORUN_SPRITE_CACHE");
    if (script.empty())
      execl(game.c_str(), game.c_str(), "--headless", "--frames", frames, "--data-dir",
            data.c_str(), static_cast<char*>(nullptr));
    else
      execl(game.c_str(), game.c_str(), "--headless", "--frames", frames, "--data-dir",
            data.c_str(), "--script", script.c_str(), "--ads", "fill=0",
            static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::vector<std::string> list(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    closedir(d);
  }
  return out;
}

void removeAll(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    for (const auto& n : list(path)) removeAll(path + "/" + n);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: herorun_art_pack OUT.art HERORUN");
  const std::string out = argv[1], game = argv[2];
  const std::string build = eng::ArtPack::fileBuild(game);
  if (build.empty()) return fail(game + " carries no GNU build id (link with --build-id)");
  char tmpl[] = "/tmp/herorun_art_pack_XXXXXX";
  if (!mkdtemp(tmpl)) return fail("no temporary folder");
  const std::string tmp = tmpl;
  std::string why;
  // The first start (a fresh data folder) and a returning player's start (the same folder);
  // then a new player's first seconds, the menu come in (art that waits off the frame in the
  // first frame). The first frame's pictures go first in the file, together.
  const std::string cache = tmp + "/cache";
  std::vector<std::string> first;
  auto painted = [&cache]() -> std::vector<std::string> {
    const std::vector<std::string> builds = list(cache + "/herorun");
    if (builds.size() != 1) return {};
    std::vector<std::string> names;
    for (const auto& n : list(cache + "/herorun/" + builds[0]))
      if (n.size() >= 4 && n.compare(n.size() - 3, 3, ".px") == 0) names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string script = tmp + "/entrance.txt";
  std::ofstream(script) << kEntrance << tmp << "/entrance.png\n";
  if (!start(game, cache, tmp + "/data") || !start(game, cache, tmp + "/data"))
    why = game + " --headless --frames 1 failed";
  if (why.empty()) first = painted();
  if (why.empty() && !start(game, cache, tmp + "/new", kEntranceFrames, script))
    why = game + " --headless --frames " + kEntranceFrames + " --script failed";
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
  size_t bytes = 0;
  std::vector<std::string> names = painted();
  if (why.empty() && (first.empty() || names.empty())) why = "the game left no art in its cache";
  if (why.empty()) {
    const std::vector<std::string> builds = list(cache + "/herorun");
    const std::string dir = cache + "/herorun/" + builds[0];
    std::stable_partition(names.begin(), names.end(), [&first](const std::string& n) {
      return std::binary_search(first.begin(), first.end(), n);
    });
    for (const auto& n : names) {
      std::ifstream f(dir + "/" + n, std::ios::binary);
      std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      bytes += b.size();
      entries.emplace_back(n, std::move(b));
    }
    const size_t count = entries.size();
    if (eng::ArtPack::write(out, build, std::move(entries), &why))
      std::printf("herorun_art_pack: %zu pictures, %zu bytes -> %s\n", count, bytes, out.c_str());
  }
  removeAll(tmp);
  return why.empty() ? 0 : fail(why);
}
