// tools/check_layers.sh, run on small made-up trees: it must catch an include circle between
// game folders (and say which, relative includes too), the engine reaching into the game, an
// engine module using one its header does not name, a back-end included outside app/, SQLite,
// Box2D, emscripten and SDL outside their modules, and SDL's names carried by a header into
// files that draw nothing; and pass a tree that keeps to the rules.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "check_tree.h"

namespace {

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
        {"src/engine/render/renderer_internal.h",
         "#include <SDL2/SDL.h>\n#include \"text_cache.h\"\n"},
        {"src/engine/render/text_cache.h", "struct SDL_Surface;\n"},
        {"src/engine/render/text_cache.cpp", "#include \"engine/render/text_cache.h\"\n"},
        {"src/engine/render/renderer.h", "// blits as SDL_BlitSurface would, on our own types\n"},
        {"src/platform/sdl/window.cpp", "#include <SDL.h>\n"},
        {"src/opponents/hit.cpp", "#include \"hit.h\"\n#include \"../state/run_state.h\"\n"},
        {"src/engine/ui/ui.h", "#include \"engine/render/renderer.h\"\n"},
        {"src/engine/ui/ui.cpp", "#include \"ui.h\"\n#include \"../objects/engine.h\"\n"},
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
       {{"src/engine/audio/audio.cpp", "#include \"../objects/engine.h\"\n"}},
       "",
       1,
       {"src/engine/audio/audio.cpp: engine module audio uses objects"}},
      {"the engine including a back-end",
       {{"src/engine/objects/engine.cpp", "#include \"platform/sdl/sdl_platform.h\"\n"}},
       "",
       1,
       {"src/engine/objects/engine.cpp includes the back-end platform/sdl/"}},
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
      {"SDL's types declared in a header the UI includes",
       {{"src/engine/render/renderer.h", "struct SDL_Surface;\nstruct SDL_Rect;\n"},
        {"src/engine/ui/ui.h", "#include \"engine/render/renderer.h\"\n"}},
       "",
       1,
       {"src/engine/ui/ui.h includes src/engine/render/renderer.h, which names SDL's types"}},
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
    const checktree::Result r = checktree::runCheck("check_layers.sh", c.files, c.env);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const auto& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
}

}  // namespace
