#!/usr/bin/env bash
# One hour of game time played by the autoplay player, headless, with memory and live object
# counts every simulated minute.   tools/soak.sh [minutes, default 60] [seed, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
mins=${1:-60}; seed=${2:-1}
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target herorun -j"$(nproc)" >/dev/null
script=$(mktemp); report=$(mktemp)
for ((m = 1; m <= mins; m++)); do echo "$((m * 3600)) dump" >> "$script"; done
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/herorun --headless --autoplay --seed "$seed" \
  --frames $((mins * 3600 + 1)) --script "$script" --report "$report"
python3 - "$report" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
print("minute  scene  liveObjects  memoryKB  peakKB")
for i, s in enumerate(r["snapshots"], 1):
    print(f"{i:6}  {s['scene']:5}  {s['liveObjects']:11}  {s['memoryKB']:8}  {s['peakMemoryKB']:6}")
runs = r.get("runs", [])
print(f"runs finished: {len(runs)}; scores: {[x['score'] for x in runs][:20]}")
PY
rm -f "$script" "$report"
