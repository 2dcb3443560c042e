// The notes name every folder of src/: the module map of docs/ARCHITECTURE.md has a line for
// each (a sub-folder under its parent), and the README's layout names each too. A folder added
// without a word in the notes fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// "engine/physics", "core", ...: every folder of src/ and its sub-folders, one level down.
std::vector<std::string> sourceFolders() {
  std::vector<std::string> out;
  const fs::path src = fs::path(HERORUN_SOURCE_DIR) / "src";
  for (const auto& top : fs::directory_iterator(src)) {
    if (!top.is_directory()) continue;
    const std::string name = top.path().filename().string();
    out.push_back(name);
    for (const auto& sub : fs::directory_iterator(top.path()))
      if (sub.is_directory()) out.push_back(name + "/" + sub.path().filename().string());
  }
  return out;
}

// The lines of the first fenced block after "## Module map".
std::vector<std::string> moduleMap(const std::string& notes) {
  std::vector<std::string> lines;
  std::istringstream in(notes);
  bool inSection = false, inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Module map";
    if (!inSection || line.rfind("```", 0) != 0) {
      if (inBlock) lines.push_back(line);
      continue;
    }
    if (inBlock) break;
    inBlock = true;
  }
  return lines;
}

// Whether the map has "  top/" and, for "top/sub", a "    sub/" line before the next top line.
bool mapNames(const std::vector<std::string>& map, const std::string& folder) {
  const size_t slash = folder.find('/');
  const std::string top = folder.substr(0, slash);
  auto at = [](const std::string& line, size_t indent, const std::string& name) {
    return line.size() > indent + name.size() &&
           line.compare(0, indent, std::string(indent, ' ')) == 0 &&
           line.compare(indent, name.size() + 1, name + "/") == 0;
  };
  for (size_t i = 0; i < map.size(); ++i) {
    if (!at(map[i], 2, top)) continue;
    if (slash == std::string::npos) return true;
    for (size_t j = i + 1; j < map.size() && !(map[j].size() > 2 && map[j][2] != ' '); ++j)
      if (at(map[j], 4, folder.substr(slash + 1))) return true;
    return false;
  }
  return false;
}

TEST(Notes, TheModuleMapNamesEveryFolderOfSrc) {
  const std::string notes = readFile(std::string(HERORUN_SOURCE_DIR) + "/docs/ARCHITECTURE.md");
  const std::vector<std::string> map = moduleMap(notes);
  ASSERT_FALSE(map.empty()) << "no module map in docs/ARCHITECTURE.md";
  const std::vector<std::string> folders = sourceFolders();
  ASSERT_GT(folders.size(), 10u);
  for (const std::string& f : folders) EXPECT_TRUE(mapNames(map, f)) << "src/" << f;
}

TEST(Notes, TheReadmeLayoutNamesEveryFolderOfSrc) {
  const std::string readme = readFile(std::string(HERORUN_SOURCE_DIR) + "/README.md");
  const size_t layout = readme.find("## Layout");
  ASSERT_NE(layout, std::string::npos);
  const std::string section = readme.substr(layout, readme.find("\n## ", layout + 1) - layout);
  for (const std::string& f : sourceFolders()) {
    const size_t slash = f.find('/');
    // Appended, not "`" + text: g++ 12 misreads the prepend as an overlapping copy.
    std::string named = "`";
    if (slash == std::string::npos)
      named.append("src/").append(f);
    else
      named.append(f.substr(slash + 1)).append("`");
    EXPECT_NE(section.find(named), std::string::npos)
        << "src/" << f << " (looked for " << named << ")";
  }
}

// The map reader itself, on a small map: a sub-folder counts only under its own parent.
TEST(Notes, AMapNamesASubFolderOnlyUnderItsParent) {
  const std::vector<std::string> map = {"src/", "  engine/   the engine", "    render/   drawing",
                                        "  platform/  back-ends", "    sdl/   desktop"};
  EXPECT_TRUE(mapNames(map, "engine"));
  EXPECT_TRUE(mapNames(map, "engine/render"));
  EXPECT_TRUE(mapNames(map, "platform/sdl"));
  EXPECT_FALSE(mapNames(map, "platform/render"));
  EXPECT_FALSE(mapNames(map, "engine/sdl"));
  EXPECT_FALSE(mapNames(map, "core"));
}

}  // namespace
