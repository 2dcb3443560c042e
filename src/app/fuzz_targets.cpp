#include "app/fuzz_targets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/harness.h"
#include "app/replay.h"
#include "engine/storage/settings_store.h"
#include "state/saved_settings.h"

namespace app {

int fuzzScript(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptLine> lines;
  std::string why;
  if (!parseScript(text, lines, &why)) {
    if (why.empty()) throw std::logic_error("script refused without a reason");
    return 0;
  }
  for (const auto& l : lines)
    if (!checkCommand(l.command, &why)) throw std::logic_error("parsed line fails its own check");
  // Playing it must not crash either; frames are capped so one input stays quick.
  // One game plays input after input, as a long session would; it is started afresh now and
  // then because it keeps what the inputs leave behind (script errors, random setting keys).
  static Harness* h = nullptr;
  static int played = 0;
  // Each input's report reads back every snapshot so far: a few hundred inputs a game.
  if (h && ++played % 200 == 0) {
    delete h;
    h = nullptr;
  }
  if (!h) {
    h = new Harness(Harness::testConfig());
    h->load("Menu");
  }
  for (auto l : lines) {
    l.frame = 0;
    if (l.command.rfind("screenshot", 0) == 0 || l.command == "quit") continue;  // no files, no end
    h->command(l.command);
  }
  h->runFrames(2);
  // The report is where odd bytes end up (keys, values, script errors): it must always be
  // writable text.
  if (h->report().dump().empty()) throw std::logic_error("empty report");
  return 0;
}

int fuzzReplay(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Replay r;
  std::string why;
  if (!parseReplay(text, r, &why)) {
    if (why.empty() || why.find('\n') != std::string::npos)
      throw std::logic_error("replay refused without one line of reason");
    return 0;
  }
  // What was read plays back without harm; the first frames are enough to reach every record
  // kind, as the fuzzer moves records to early frames.
  Harness h(Harness::testConfig());
  for (const auto& s : r.header.settings) {
    if (s.type == "int") h.engine().settings().setInt(s.key, std::atoi(s.value.c_str()));
    if (s.type == "float")
      h.engine().settings().setFloat(s.key, std::strtof(s.value.c_str(), nullptr));
    if (s.type == "text") h.engine().settings().setString(s.key, s.value);
  }
  h.load(r.header.scene);
  ReplayPlayer player(std::move(r));
  player.attach(h);
  h.runFrames(std::min<long>(player.replay().frames, 30));
  return 0;
}

int fuzzSettingsFile(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  // Every save is synced to its disk: on a memory file system that costs nothing, so the time
  // goes to trying inputs rather than to waiting for the disk.
  static const fs::path dir = [] {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("herorun-fuzz-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "settings.db";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  eng::SettingsStore store;
  std::string problem;
  store.open(file.string(), &problem);
  if (problem.find('\n') != std::string::npos)
    throw std::logic_error("problem is more than one line");
  // Whatever was read, the store must keep working and keep what it is given.
  for (const auto& [k, v] : store.all()) (void)eng::SettingsStore::describe(v);
  store.setFloat(game::saved::gold, 12.5f);
  store.setInt(game::saved::best, 7);
  if (store.getFloat(game::saved::gold) != 12.5f || store.getInt(game::saved::best) != 7)
    throw std::logic_error("settings lost a write");
  // What the file holds, as the game's report shows it (keys and texts of any bytes). One game
  // for many inputs, started afresh now and then: its problem lines add up.
  static Harness* h = nullptr;
  static int opened = 0;
  if (h && ++opened % 2000 == 0) {
    delete h;
    h = nullptr;
  }
  if (!h) {
    h = new Harness(Harness::testConfig());
    h->load("Menu");
  }
  h->engine().settings().open(file.string());
  if (h->report().dump().empty()) throw std::logic_error("empty report");
  h->engine().settings().openInMemory();
  return 0;
}

}  // namespace app
