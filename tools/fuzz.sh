#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a while.
#   tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    if [ "$(id -u)" -eq 0 ]; then apt-get install -y -qq --no-install-recommends "$p" >/dev/null
    else echo "fuzz: missing $p; run: sudo apt-get install -y $p" >&2; exit 1; fi; }
done
secs=${1:-60}
# A sanitizer report anywhere (the fuzzers, the seed replay's recording) fails the whole run.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=abort_on_error=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHERORUN_FUZZ=ON \
  -DHERORUN_TESTS=OFF -DHERORUN_BENCH=OFF -DHERORUN_SERVER=ON >/dev/null
cmake --build build-fuzz -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target script_fuzz settings_fuzz replay_fuzz server_api_fuzz herorun
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# A real, small settings file to start from: random bytes alone hardly ever get past the header.
mkdir -p build-fuzz/corpus-settings_fuzz
python3 - build-fuzz/corpus-settings_fuzz/seed.db <<'PY'
import sqlite3, sys, os
if os.path.exists(sys.argv[1]): os.remove(sys.argv[1])
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA page_size = 512")
db.execute("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
           "CHECK (type IN ('int', 'float', 'text')), value) WITHOUT ROWID")
db.executemany("INSERT INTO settings VALUES (?, ?, ?)",
               [("gold", "float", 120.5), ("countShophp", "int", 2), ("gdprok", "int", 1),
                ("name", "text", "Ada")])
db.commit()
db.close()
PY
# A real, short replay to start from, so mutations reach the records and playing back.
mkdir -p build-fuzz/corpus-replay_fuzz
# From an empty art cache, so the painting of every picture runs under the sanitizers too.
XDG_CACHE_HOME=$(mktemp -d) build-fuzz/herorun --headless --autoplay --frames 240 \
  --record build-fuzz/corpus-replay_fuzz/seed.hrr >/dev/null 2>"$log" || { cat "$log" >&2; exit 1; }
# Requests to start from: a submission of that replay, a registration, a board read.
mkdir -p build-fuzz/corpus-server_api_fuzz
python3 - build-fuzz/corpus-server_api_fuzz build-fuzz/corpus-replay_fuzz/seed.hrr <<'PY'
import json, sys
out, replay = sys.argv[1], open(sys.argv[2]).read()
body = json.dumps({"board": "daily", "run": 0, "score": 12.0, "replay": replay})
seeds = {"submit": "\x01/v1/submissions\n\nBearer 7." + "a" * 64 + "\napplication/json\n" + body,
         "register": "\x01/v1/players\n\n\napplication/json\n{}",
         "around": "\x00/v1/boards/daily/2027-01-02/around/4\nspan=3\n\n\n\n",
         "status": "\x00/v1/submissions/11\n\nBearer 7." + "a" * 64 + "\n\n"}
for name, text in seeds.items():
    open(out + "/" + name, "w").write(text)
PY
status=0
for t in script_fuzz settings_fuzz replay_fuzz server_api_fuzz; do
  mkdir -p build-fuzz/corpus-$t
  build-fuzz/$t -max_total_time="$secs" -max_len=4096 -artifact_prefix=build-fuzz/ \
    build-fuzz/corpus-$t 2> >(tee -a "$log" >&2) || status=1
done
wait
if grep -q -E "ERROR: AddressSanitizer|runtime error:|LeakSanitizer|Assertion .* failed" "$log"; then
  echo "fuzz: a sanitizer report above" >&2
  status=1
fi
exit $status
