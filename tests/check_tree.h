#pragma once
// One of the tree checks in tools/ (check_layers.sh, check_statics.sh) run on a small made-up
// tree: the script is copied into a fresh git folder beside the given files, and its exit status
// and output are kept.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace checktree {

struct Result {
  int status;
  std::string out;
};

using Files = std::vector<std::pair<std::string, std::string>>;  // path in the tree, text

// `script` is the name under tools/; `env` goes before the shell, e.g. "HERORUN_LAYERS_SDL=warn".
// `edits` change the copied script: each (text, replacement) once, for a check's own tables.
inline Result runCheck(const std::string& script, const Files& files, const std::string& env = "",
                       const Files& edits = {}) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.path + "/tools");
  std::string text;
  {
    std::ifstream in(std::string(HERORUN_SOURCE_DIR) + "/tools/" + script);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return {-1, "runCheck: the script has no \"" + from + "\""};
    text.replace(at, from.size(), to);
  }
  std::ofstream(dir.path + "/tools/" + script) << text;
  for (const auto& [path, text] : files) {
    fs::create_directories(fs::path(dir.path + "/" + path).parent_path());
    std::ofstream(dir.path + "/" + path) << text;
  }
  const std::string cmd =
      "cd " + dir.path + " && git init -q . && " + env + " bash tools/" + script + " 2>&1";
  Result r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.out += buf;
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace checktree
