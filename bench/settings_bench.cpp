// What settings cost the game: reads happen every frame, writes when the player moves a slider,
// picks up a coin or buys something.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

// Side by side with the write above: the same upsert on a plain SQLite connection in WAL mode,
// once with synchronous = NORMAL (what the store did before: nothing synced until a
// checkpoint, so a power cut could undo a purchase) and once with FULL (each commit synced,
// what the store does now). The gap between ours and RawFull is the store's own cost; the gap
// between RawFull and RawNormal is the price of the promise.
void rawUpsert(benchmark::State& state, const char* synchronous) {
  std::string tmpl = (fs::temp_directory_path() / "herorun-settings-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    state.SkipWithError("no temp folder");
    return;
  }
  sqlite3* db = nullptr;
  sqlite3_open((tmpl + "/raw.db").c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, (std::string("PRAGMA synchronous = ") + synchronous).c_str(), nullptr, nullptr,
               nullptr);
  sqlite3_exec(db,
               "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) "
               "WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO settings(key, type, value) VALUES (?1, ?2, ?3) ON CONFLICT(key) "
                     "DO UPDATE SET type = excluded.type, value = excluded.value",
                     -1, &st, nullptr);
  double v = 0;
  for (auto _ : state) {
    v += 0.001;
    sqlite3_bind_text(st, 1, "volume.music", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "float", -1, SQLITE_STATIC);
    sqlite3_bind_double(st, 3, v);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::error_code ec;
  fs::remove_all(tmpl, ec);
}
void BM_Baseline_RawUpsertNormal(benchmark::State& state) {
  rawUpsert(state, "NORMAL");
}
BENCHMARK(BM_Baseline_RawUpsertNormal);
void BM_Baseline_RawUpsertFull(benchmark::State& state) {
  rawUpsert(state, "FULL");
}
BENCHMARK(BM_Baseline_RawUpsertFull);

// A menu setting the same value every frame: should not reach the disk at all.
void BM_SetFloatUnchanged(benchmark::State& state) {
  FileStore fx;
  const std::string key = "volume.music";
  for (auto _ : state) fx.store.setFloat(key, 0.8f);
}
BENCHMARK(BM_SetFloatUnchanged);

}  // namespace

BENCHMARK_MAIN();
