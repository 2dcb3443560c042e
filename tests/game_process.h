#pragma once
// The built game run as a separate process, as a player or a script would start it: its exit
// status and what it printed on each stream.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

struct GameRun {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out, err;
};

// `env` goes before the program (e.g. "env -u DISPLAY"), `args` after it.
inline GameRun runGame(const std::string& args, const std::string& env = "") {
  const TempDir tmp;
  const std::string errFile = tmp.path + "/err";
  const std::string cmd = env + " " + std::string(HERORUN_BINARY) + " " + args + " 2>" + errFile;
  GameRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.err = readFile(errFile);
  return r;
}
