#!/usr/bin/env bash
# Random input (touches, taps on whatever control is on screen, keys, scene loads) through the
# harness under AddressSanitizer and UndefinedBehaviorSanitizer.
#   tools/random_play.sh [seeds, default 100] [frames, default 20000]
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-100}; frames=${2:-20000}
tools/setup.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHERORUN_SANITIZE=ON -DHERORUN_BENCH=OFF >/dev/null
cmake --build build-sanitize --target herorun -j"$(nproc)" >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98
out=$(mktemp -d)
run() {
  local s=$1
  if build-sanitize/herorun --headless --monkey --seed "$s" --frames "$frames" --report "$out/$s.json" 2>"$out/$s.err"; then
    echo "seed $s ok"
  else
    echo "seed $s FAILED (exit $?): $out/$s.err"
  fi
}
export -f run; export frames out
seq 1 "$seeds" | xargs -P "$(nproc)" -I{} bash -c 'run {}' | tee "$out/summary.txt"
bad=$(grep -c FAILED "$out/summary.txt" || true)
reports=$( (grep -l -E "ERROR: AddressSanitizer|runtime error:|LeakSanitizer" "$out"/*.err 2>/dev/null || true) | wc -l)
frames_run=$(cat "$out"/*.json | grep -o '"frames": [0-9]*' | awk '{s += $2} END {print s}')
echo "seeds: $seeds, frames each: $frames, frames run in all: $frames_run, failed: $bad, sanitizer reports: $reports (logs in $out)"
[ "$bad" -eq 0 ] && [ "$reports" -eq 0 ]
