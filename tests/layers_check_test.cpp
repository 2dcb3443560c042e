// tools/check_layers.sh, run on small made-up trees: it must catch an include circle between
// game folders (and say which), the engine reaching into the game, and SDL outside the
// back-ends and the renderer, and pass a tree that keeps to the rules.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace {

// Holds how one run of the script ended. The status stays -1 if the shell could not be started or
// did not exit normally, so it can't be mistaken for a verdict of 0 or 1.
struct Result {
  int status;
  std::string out;
};

// Writes the given path and text pairs into a temporary tree, copies the real script beside them
// and runs it there, so the repository's own sources never take part. The env text is either empty
// or a shell assignment.
Result runCheck(const std::vector<std::pair<std::string, std::string>>& files,
                const std::string& env) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.path + "/tools");
  fs::copy_file(std::string(HERORUN_SOURCE_DIR) + "/tools/check_layers.sh",
                dir.path + "/tools/check_layers.sh");
  for (const auto& [path, text] : files) {
    fs::create_directories(fs::path(dir.path + "/" + path).parent_path());
    std::ofstream(dir.path + "/" + path) << text;
  }
  // Git init gives the tree a repository of its own. The assignment stands after it, directly
  // before bash, so it applies to the script alone. If the cd or git init fails, the chain stops
  // and that failure becomes the status.
  const std::string cmd =
      "cd " + dir.path + " && git init -q . && " + env + " bash tools/check_layers.sh 2>&1";
  Result r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  // A line longer than the buffer arrives in pieces and is joined again in out. Reading to the end
  // before pclose lets the script finish writing.
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.out += buf;
  int st = pclose(p);
  // The wait status packs the exit code with other bits, so an exit of 1 has to be unpacked before
  // it is compared.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Headers such as opponents/hit.h are named but never created, so the verdict must come from the
// include lines and the folders of the files that hold them. One line has spaces around its hash
// sign to check that such spelling still counts.
TEST(LayersCheck, CatchesCirclesEngineReachingUpAndStraySdl) {
  const std::pair<std::string, std::string> ground{"src/state/run_state.h",
                                                   "#include \"engine/objects/ref.h\"\n"};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* env;
    int status;
    std::vector<std::string> says;  // each must be in the output
  } cases[] = {
      {"downward only",
       {ground,
        {"src/presentation/gauge.cpp", "#include \"state/run_state.h\"\n"},
        {"src/core/hero.cpp", "#include \"presentation/gauge.h\"\n#include <vector>\n"},
        {"src/engine/render/renderer.cpp", "#include <SDL2/SDL.h>\n"},
        {"src/platform/sdl/window.cpp", "#include <SDL.h>\n"}},
       "",
       0,
       {}},
      {"two folders in a circle",
       {{"src/core/hero.cpp", "#include \"opponents/hit.h\"\n"},
        {"src/opponents/hit.cpp", "  #  include \"core/hero.h\"\n"}},
       "",
       1,
       {"circle", "src/core/hero.cpp includes opponents/", "src/opponents/hit.cpp includes core/"}},
      {"three folders in a circle",
       {{"src/screens/a.cpp", "#include \"ads/b.h\"\n"},
        {"src/ads/b.cpp", "#include \"presentation/c.h\"\n"},
        {"src/presentation/c.cpp", "#include \"screens/a.h\"\n"}},
       "",
       1,
       {"circle", "src/ads/b.cpp includes presentation/"}},
      {"engine reaching into the game",
       {{"src/engine/objects/engine.cpp", "#include \"core/player_control.h\"\n"}},
       "",
       1,
       {"src/engine/objects/engine.cpp (engine) includes the game folder core/"}},
      {"SDL in a game folder, failing",
       {{"src/app/main_loop.cpp", "#include <SDL.h>\n"}},
       "HERORUN_LAYERS_SDL=fail",
       1,
       {"src/app/main_loop.cpp"}},
      {"SDL in the engine's audio, warned only",
       {{"src/engine/audio/audio.cpp", "#include <SDL2/SDL_audio.h>\n"}},
       "HERORUN_LAYERS_SDL=warn",
       0,
       {"warning", "src/engine/audio/audio.cpp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = runCheck(c.files, c.env);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const auto& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
}

}  // namespace
