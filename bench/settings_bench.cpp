// What settings cost the game: reads happen every frame, writes when the player moves a slider.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/storage/settings_store.h"

namespace {

namespace fs = std::filesystem;

// A store with a realistic number of keys, in a temp folder removed afterwards.
struct FileStore {
  std::string dir;
  eng::SettingsStore store;
  FileStore() {
    std::string tmpl = (fs::temp_directory_path() / "herorun-settings-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
    store.open(dir + "/settings.db");
    for (int i = 0; i < 64; ++i) {
      store.setInt("int." + std::to_string(i), i);
      store.setFloat("float." + std::to_string(i), i * 0.1f);
    }
    store.setInt("lives", 3);
    store.setFloat("volume.music", 0.8f);
  }
  ~FileStore() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

void BM_GetInt(benchmark::State& state) {
  FileStore fx;
  const std::string key = "lives";
  for (auto _ : state) benchmark::DoNotOptimize(fx.store.getInt(key));
}
BENCHMARK(BM_GetInt);

void BM_GetFloatHit(benchmark::State& state) {
  FileStore fx;
  const std::string key = "volume.music";
  for (auto _ : state) benchmark::DoNotOptimize(fx.store.getFloat(key, 1.0f));
}
BENCHMARK(BM_GetFloatHit);

void BM_GetFloatMiss(benchmark::State& state) {
  FileStore fx;
  const std::string key = "volume.voice";
  for (auto _ : state) benchmark::DoNotOptimize(fx.store.getFloat(key, 1.0f));
}
BENCHMARK(BM_GetFloatMiss);

// Each call changes the value, so every iteration is a real committed write to the WAL.
void BM_SetFloatFile(benchmark::State& state) {
  FileStore fx;
  const std::string key = "volume.music";
  float v = 0;
  for (auto _ : state) {
    v += 0.001f;
    fx.store.setFloat(key, v);
  }
  if (!fx.store.problems().empty()) state.SkipWithError(fx.store.problems().back().c_str());
}
BENCHMARK(BM_SetFloatFile);

// A menu setting the same value every frame: should not reach the disk at all.
void BM_SetFloatUnchanged(benchmark::State& state) {
  FileStore fx;
  const std::string key = "volume.music";
  for (auto _ : state) fx.store.setFloat(key, 0.8f);
}
BENCHMARK(BM_SetFloatUnchanged);

}  // namespace

BENCHMARK_MAIN();
