// tools/check_statics.sh, run on small made-up trees: each kind of mutable static planted in a
// file must be caught (and said where), while constants, static functions and the statics the
// allowed list names pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_tree.h"

namespace {

using checktree::Files;

// Everything here is constant or behaviour: no state.
const char* kClean =
    "#pragma once\n"
    "namespace game {\n"
    "constexpr int kLanes = 3;\n"
    "const char* const kName = \"Hero\";\n"
    "static const float kSpeed = 2;\n"
    "inline constexpr float kGravity = 9.8f;\n"
    "int countOf(int lane);\n"
    "static int helper(int a, int b = 2);\n"
    "struct Lanes {\n"
    "  static constexpr int kTop = 3;\n"
    "  static inline const char* const kTag = \"Lane\";\n"
    "  static Lanes& of(int scene);\n"
    "  static bool parse(const char* text, Lanes& out);\n"
    "  static std::function<void()> makeHook(std::vector<int> v);\n"
    "  int count = 0;  // a member, one per object\n"
    "  // static bool draggingMode;  (a comment)\n"
    "};\n"
    "using Count = int;\n"
    "class Hero;\n"
    "}  // namespace game\n";

// Each row is a tree of its own, checked in a separate run. The expectations do not stop the loop,
// so one failing row still lets the later ones report.
TEST(StaticsCheck, CatchesEachKindOfMutableStaticAndPassesConstants) {
  struct Case {
    const char* name;
    Files files;
    // 0 in the rows that must pass, 1 in those where a static must be caught.
    int status;
    std::vector<std::string> says;  // each must be in the output
  } cases[] = {
      {"constants and functions", {{"src/core/lanes.h", kClean}}, 0, {}},
      {"a static data member",
       {{"src/core/lanes.h", kClean},
        {"src/presentation/drag.h", "struct Drag {\n  static bool draggingMode;\n};\n"}},
       1,
       {"src/presentation/drag.h:2:", "draggingMode"}},
      {"an inline static with its value",
       {{"src/state/run_state.h", "struct RunState {\n  static inline int countEnemy = 0;\n};\n"}},
       1,
       {"src/state/run_state.h:2:"}},
      {"the definition of a static member",
       {{"src/screens/group.cpp", "namespace game {\nbool Group::OpenBut = true;\n}\n"}},
       1,
       {"src/screens/group.cpp:2:"}},
      {"a hook of a function type",
       {{"src/app/harness.h",
         "class Harness {\n  static std::function<nlohmann::json()> runStateHook;\n};\n"},
        {"src/app/harness.cpp", "std::function<nlohmann::json()> Harness::runStateHook;\n"}},
       1,
       {"src/app/harness.h:2:", "src/app/harness.cpp:1:"}},
      {"a static inside a function",
       {{"src/opponents/boss.cpp",
         "int next() {\n  static int countboss = 0;\n  return ++countboss;\n}\n"}},
       1,
       {"src/opponents/boss.cpp:2:"}},
      {"a thread_local inside a function",
       {{"src/engine/services/ad_sdk.cpp",
         "AdNetwork& spareOne() {\n  thread_local AdNetwork* spare = nullptr;\n  return "
         "*spare;\n}\n"}},
       1,
       {"src/engine/services/ad_sdk.cpp:2:", "spare"}},
      {"a static spread over lines",
       {{"src/engine/render/cache.cpp",
         "Cache& shared() {\n  static Cache c = [] {\n    return Cache();\n  }();\n  return "
         "c;\n}\n"}},
       1,
       {"src/engine/render/cache.cpp:2:"}},
      {"a variable in a namespace",
       {{"src/engine/objects/camera.cpp",
         "namespace eng {\nnamespace {\nRef<Camera> gMain;\n}\n}\n"}},
       1,
       {"src/engine/objects/camera.cpp:3:", "gMain"}},
      {"a pointer with its value in a namespace",
       {{"src/engine/objects/engine.cpp", "namespace {\nEngine* gCurrent = nullptr;\n}\n"}},
       1,
       {"src/engine/objects/engine.cpp:2:"}},
      {"one the allowed list names",
       {{"src/engine/objects/engine.cpp", "namespace {\nEngine* gCurrent = nullptr;\n}\n"},
        {"tools/check_statics.allowed",
         "# why\nsrc/engine/objects/engine.cpp gCurrent  the running one\n"}},
       0,
       {}},
      {"the allowed name in another file",
       {{"src/engine/objects/other.cpp", "namespace {\nEngine* gCurrent = nullptr;\n}\n"},
        {"tools/check_statics.allowed",
         "src/engine/objects/engine.cpp gCurrent  the running one\n"}},
       1,
       {"src/engine/objects/other.cpp:2:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const checktree::Result r = checktree::runCheck("check_statics.sh", c.files);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const auto& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
}

}  // namespace
