#!/usr/bin/env bash
# Random input (touches, taps on whatever control is on screen, keys, scene loads) through the
# harness under AddressSanitizer and UndefinedBehaviorSanitizer (clang, with the C++ library's
# index checks), each seed from an empty art cache, so every picture is painted under them.
#   tools/random_play.sh [seeds, default 100] [frames, default 20000]
# Exits non-zero on any failed seed or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-100}; frames=${2:-20000}
dir=${HERORUN_SANITIZE_BUILD:-build-sanitize-clang}
tools/setup.sh
[ -f "$dir/CMakeCache.txt" ] ||
  CXX="${CXX:-clang++}" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHERORUN_SANITIZE=ON \
    -DHERORUN_BENCH=OFF >/dev/null
cmake --build "$dir" --target herorun -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=99 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=98
# The art cache stays on, empty for each seed.
unset HERORUN_SPRITE_CACHE
out=$(mktemp -d)
run() {
  local s=$1
  if XDG_CACHE_HOME="$out/cache-$s" "$dir/herorun" --headless --monkey --seed "$s" \
       --frames "$frames" --report "$out/$s.json" 2>"$out/$s.err"; then
    echo "seed $s ok"
  else
    echo "seed $s FAILED (exit $?): $out/$s.err"
  fi
}
export -f run; export frames out dir
seq 1 "$seeds" | xargs -P "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" -I{} bash -c 'run {}' |
  tee "$out/summary.txt"
bad=$(grep -c FAILED "$out/summary.txt" || true)
reports=$( (grep -l -E "ERROR: AddressSanitizer|runtime error:|LeakSanitizer|Assertion .* failed" \
  "$out"/*.err 2>/dev/null || true) | wc -l)
frames_run=$(cat "$out"/*.json 2>/dev/null | grep -o '"frames": [0-9]*' | awk '{s += $2} END {print s + 0}')
echo "seeds: $seeds, frames each: $frames, frames run in all: $frames_run, failed: $bad, sanitizer reports: $reports (logs in $out)"
[ "$bad" -eq 0 ] && [ "$reports" -eq 0 ]
