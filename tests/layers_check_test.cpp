// tools/check_layers.sh, run on small made-up trees: it must catch an include circle between
// game folders (and say which, relative includes too), the engine reaching into the game, an
// engine module using one the table does not give it, a circle among the engine's modules or in
// the table, a module header saying other than the table, a back-end included outside app/,
// SQLite, Box2D, emscripten and SDL outside their modules, and SDL's names carried by a header
// into files that draw nothing; and pass a tree that keeps to the rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check_tree.h"

namespace {

namespace fs = std::filesystem;

// The "Module NAME: may use ..." comment of the real header of each engine module the files
// touch, as a header of its own beside them, so a made-up tree says what its modules may use
// as the real one does.
checktree::Files withModuleLines(checktree::Files files) {
  // A set, so a module touched by several files is handled once and gets its header lines added
  // once, not once for each of its files.
  std::set<std::string> modules;
  // 11 is the length of "src/engine/", so the search for the next slash starts at the module's
  // name. For "src/engine/ui/ui.h" that slash is at 13 and substr(11, 2) gives "ui". A file lying
  // directly in src/engine/ has no second slash and names no module, and game files fail the
  // prefix test.
  for (const auto& [path, text] : files)
    if (path.rfind("src/engine/", 0) == 0 && path.find('/', 11) != std::string::npos)
      modules.insert(path.substr(11, path.find('/', 11) - 11));
  // The names are gathered before this loop starts because the body appends to files, and growing
  // the list while walking it could leave the walk on moved elements.
  for (const std::string& m : modules) {
    // The text comes from the real source tree, so the made-up trees follow the real headers when
    // those are edited. A real "Module" line that disagrees with the script's table can therefore
    // fail cases here that are about something else.
    const fs::path dir = fs::path(HERORUN_SOURCE_DIR) / "src/engine" / m;
    // A module that exists only in a made-up tree has no real folder to read. It is passed over,
    // since directory_iterator throws when its folder is missing.
    if (!fs::is_directory(dir)) continue;
    // The walk does not go down into subfolders, so the "Module" comment is found only in a header
    // lying directly in the module's folder.
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".h") continue;
      std::ifstream in(e.path());
      std::string block;
      // Starts false again for each header, so a comment block never runs on from one header into
      // the next.
      bool on = false;
      for (std::string line; std::getline(in, line);) {
        // The comment must start at the first column. This test comes before the two below so that
        // the opening line itself is kept as part of the block.
        if (line.rfind("// Module " + m, 0) == 0) on = true;
        // The block ends at the first line that is not a comment, which lets a list of modules
        // wrapped over several comment lines be copied whole. Lines before the block do not stop
        // the search, because on is still false there.
        if (on && line.rfind("//", 0) != 0) break;
        // getline drops the line end, so it is put back; without it the wrapped comment would
        // become one long line.
        if (on) block += line + "\n";
      }
      // Headers without the "Module" comment leave block empty and add nothing. The new header
      // goes into the folder of the module it speaks for, because a line for one module in
      // another's folder is itself an error the check reports.
      if (!block.empty()) files.push_back({"src/engine/" + m + "/module_line.h", block});
    }
  }
  // files was taken by value, so the caller's own list, a const row of the case table, stays as it
  // was.
  return files;
}

// One table of cases drives the whole test: each row is a small tree, the script's expected exit
// status and the text it must print. A new rule needs a new row only; the loop at the end treats
// them all alike.
TEST(LayersCheck, CatchesCirclesEngineReachingUpAndStraySdl) {
  // A game folder including an engine header is the allowed direction, so this file belongs in the
  // tree that must pass.
  const std::pair<std::string, std::string> ground{"src/state/run_state.h",
                                                   "#include \"engine/objects/ref.h\"\n"};
  // The rows fill the fields by position, so their order matters. The last two have defaults and
  // most rows stop at says; a row that edits the table must also spell out moduleLines, even when
  // it is true.
  struct Case {
    const char* name;
    // Path and content of each file to make. A header named by an include need not be in the list:
    // the circle between core and opponents is found from two .cpp files alone.
    std::vector<std::pair<std::string, std::string>> files;
    // An environment setting for the script as NAME=value, or empty for its default behaviour.
    // Stray SDL gives status 1 with HERORUN_LAYERS_SDL=fail and 0 with warn, where the file is
    // still named in a warning.
    const char* env;
    int status;
    // Fragments rather than whole messages. The list is empty for the tree that keeps to the
    // rules, where only the status counts.
    std::vector<std::string> says;  // each must be in the output
    // False where the row brings its own "Module" line or tests that there is none. Adding the
    // real line to the ui row would give that module two headers, which is a different error, and
    // in the physics row it would supply the very line that has to be absent.
    bool moduleLines = true;        // the real modules' "Module" lines go beside the files
    // Pairs of a text in the script's table and what replaces it for this row. Giving ui the use
    // of render, for example, closes a circle, since render may already use ui.
    checktree::Files tableEdits = {};
  } cases[] = {
      {"downward only",
       {ground,
        {"src/presentation/gauge.cpp", "#include \"state/run_state.h\"\n"},
        {"src/core/hero.cpp", "#include \"presentation/gauge.h\"\n#include <vector>\n"},
        {"src/engine/render/renderer.cpp", "#include <SDL2/SDL.h>\n"},
        {"src/engine/render/renderer_internal.h",
         "#include <SDL2/SDL.h>\n#include \"text_cache.h\"\n"},
        {"src/engine/render/text_cache.h", "struct SDL_Surface;\n"},
        {"src/engine/render/text_cache.cpp", "#include \"engine/render/text_cache.h\"\n"},
        {"src/engine/render/renderer.h", "// blits as SDL_BlitSurface would, on our own types\n"},
        {"src/platform/sdl/window.cpp", "#include <SDL.h>\n"},
        {"src/opponents/hit.cpp", "#include \"hit.h\"\n#include \"../state/run_state.h\"\n"},
        {"src/engine/ui/ui.h", "#include \"engine/objects/game_object.h\"\n"},
        {"src/engine/ui/ui.cpp",
         "#include \"ui.h\"\n#include \"../objects/host.h\"\n#include \"engine/input/input.h\"\n"},
        {"src/engine/render/render_system.cpp",
         "#include \"engine/ui/ui.h\"\n#include \"../animation/skeleton.h\"\n"},
        {"src/engine/loop/engine.cpp",
         "#include \"engine/loop/engine.h\"\n#include \"../render/render_system.h\"\n"
         "#include \"engine/storage/settings_store.h\"\n"},
        {"src/engine/storage/settings_store.cpp", "#include <sqlite3.h>\n"},
        {"src/engine/physics/world.cpp", "#include <box2d/box2d.h>\n"},
        {"src/platform/web/web_platform.cpp",
         "#include <emscripten.h>\n#include \"platform/sdl/sdl_platform.h\"\n"},
        {"src/app/main_loop.cpp", "#include \"platform/sdl/sdl_platform.h\"\n"},
        {"src/engine/audio/audio.cpp", "#include \"platform/platform.h\"\n"}},
       "",
       0,
       {}},
      {"a relative include closing a circle",
       {{"src/core/hero.cpp", "#include \"opponents/hit.h\"\n"},
        {"src/opponents/hit.cpp", "#include \"../core/player_control.h\"\n"}},
       "",
       1,
       {"circle", "src/opponents/hit.cpp includes core/"}},
      {"an engine module using one it may not",
       {{"src/engine/storage/settings_store.cpp", "#include \"engine/render/renderer.h\"\n"}},
       "",
       1,
       {"src/engine/storage/settings_store.cpp: engine module storage uses render"}},
      {"an engine module using one it may not, by a relative path",
       {{"src/engine/audio/audio.cpp", "#include \"../objects/host.h\"\n"}},
       "",
       1,
       {"src/engine/audio/audio.cpp: engine module audio uses objects"}},
      {"a module below the loop reaching the frame loop",
       {{"src/engine/objects/camera.cpp", "#include \"engine/loop/engine.h\"\n"},
        {"src/engine/loop/engine.cpp", "#include \"../objects/camera.h\"\n"}},
       "",
       1,
       {"src/engine/objects/camera.cpp: engine module objects uses loop",
        "the engine's modules include each other in a circle",
        "src/engine/objects/camera.cpp includes engine/loop/"}},
      {"two engine modules in a circle",
       {{"src/engine/render/render_system.cpp", "#include \"engine/ui/ui.h\"\n"},
        {"src/engine/ui/ui.h", "#include \"../render/renderer.h\"\n"}},
       "",
       1,
       {"src/engine/ui/ui.h: engine module ui uses render",
        "the engine's modules include each other in a circle",
        "src/engine/ui/ui.h includes engine/render/",
        "src/engine/render/render_system.cpp includes engine/ui/"}},
      {"the table with a circle",
       {{"src/engine/render/render_system.cpp", "#include \"engine/ui/ui.h\"\n"}},
       "",
       1,
       {"the table of what each engine module may use has a circle"},
       true,
       {{"[ui]=\"objects input audio\"", "[ui]=\"objects input audio render\""}}},
      {"the table naming no module",
       {{"src/engine/audio/audio.cpp", "#include <cmath>\n"}},
       "",
       1,
       {"the table lets audio use net, which is no engine module"},
       true,
       {{"[audio]=\"\"", "[audio]=\"net\""}}},
      {"a module header naming one the table does not give it",
       {{"src/engine/ui/ui.h",
         "// Module ui: may use objects, input, audio and render (drawing).\n"}},
       "",
       1,
       {"src/engine/ui/ui.h: module ui says it may use 'objects input audio render'; the table "
        "says "
        "'objects input audio'"},
       false},
      {"a module header leaving out one the table gives it",
       {{"src/engine/render/render_system.h",
         "// Module render: may use objects, animation (skeletons), ui and audio; the seam.\n"}},
       "",
       1,
       {"module render says it may use 'objects animation ui audio'"},
       false},
      {"a module with no header saying what it may use",
       {{"src/engine/physics/physics2d.cpp", "#include \"engine/objects/host.h\"\n"}},
       "",
       1,
       {"module physics has no header saying what it may use"},
       false},
      {"a module's line in another module's folder, and in two headers",
       {{"src/engine/audio/audio.h", "// Module audio: may use no other engine module.\n"},
        {"src/engine/audio/synth.h", "// Module audio: may use no other engine module.\n"},
        {"src/engine/ui/draw.h",
         "// Module render: may use objects, animation, ui, audio and "
         "services.\n"}},
       "",
       1,
       {"module audio says what it may use in two headers",
        "src/engine/ui/draw.h says what module render may use, but sits in engine/ui"}},
      {"an engine folder that is no module of the table",
       {{"src/engine/net/http.cpp", "#include <string>\n"}},
       "",
       1,
       {"src/engine/net/ is no engine module of the table"}},
      {"the engine including a back-end",
       {{"src/engine/loop/engine.cpp", "#include \"platform/sdl/sdl_platform.h\"\n"}},
       "",
       1,
       {"src/engine/loop/engine.cpp includes the back-end platform/sdl/"}},
      {"a game folder including a back-end",
       {{"src/screens/share.cpp", "#include \"../platform/web/web_platform.h\"\n"}},
       "",
       1,
       {"src/screens/share.cpp includes the back-end platform/web/"}},
      {"SQLite in a game folder",
       {{"src/screens/records.cpp", "#include <sqlite3.h>\n"}},
       "",
       1,
       {"src/screens/records.cpp includes <sqlite3.h>"}},
      {"emscripten in a game folder",
       {{"src/core/outside.cpp", "#include <emscripten.h>\n"}},
       "",
       1,
       {"src/core/outside.cpp includes <emscripten.h>"}},
      {"Box2D outside physics",
       {{"src/engine/render/debug_draw.cpp", "#include <box2d/box2d.h>\n"}},
       "",
       1,
       {"src/engine/render/debug_draw.cpp includes <box2d/box2d.h>"}},
      {"SDL in the renderer's public header",
       {{"src/engine/render/render_system.h", "#include <SDL2/SDL.h>\n"}},
       "",
       1,
       {"src/engine/render/render_system.h"}},
      {"SDL's types declared in a header the game includes",
       {{"src/engine/render/renderer.h", "struct SDL_Surface;\nstruct SDL_Rect;\n"},
        {"src/presentation/gauge.h", "#include \"engine/render/renderer.h\"\n"}},
       "",
       1,
       {"src/presentation/gauge.h includes src/engine/render/renderer.h, which names SDL's types"}},
      {"SDL's types passed on by the renderer's public header",
       {{"src/engine/render/renderer.h", "struct SDL_Texture;\n"},
        {"src/engine/render/render_system.h", "#include \"renderer.h\"\n"}},
       "",
       1,
       {"src/engine/render/render_system.h includes src/engine/render/renderer.h"}},
      {"an SDL type named in a game folder",
       {{"src/presentation/fade.h", "struct SDL_Texture;\nvoid fade(SDL_Texture* t);\n"}},
       "",
       1,
       {"SDL used outside", "src/presentation/fade.h"}},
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
       {{"src/engine/loop/engine.cpp", "#include \"core/player_control.h\"\n"}},
       "",
       1,
       {"src/engine/loop/engine.cpp (engine) includes the game folder core/"}},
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
    // All rows share the same two checks below, so a failure there would not tell which row it
    // came from; the trace adds the row's name and ends with each pass.
    SCOPED_TRACE(c.name);
    // The conditional hands over either the row's files with the real "Module" lines added or the
    // files exactly as written.
    const checktree::Result r = checktree::runCheck(
        "check_layers.sh", c.moduleLines ? withModuleLines(c.files) : c.files, c.env, c.tableEdits);
    // EXPECT and not ASSERT, so one failing row does not keep the later ones from running; the
    // script's output is printed to show why.
    EXPECT_EQ(r.status, c.status) << r.out;
    // The status alone could be 1 for the wrong reason, so the text proves that the intended rule
    // fired. The fragments are looked for separately, in no set order.
    for (const auto& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
}

}  // namespace
