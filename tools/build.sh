#!/usr/bin/env bash
# Shared by ./run and ./test: configure a build folder once, then build with CMake's own progress.
#   tools/build.sh DIR TARGET [cmake -D options for the first configure...]
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: every core).
set -euo pipefail
dir=$1 target=$2
shift 2
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
if [ ! -f "$dir/CMakeCache.txt" ] || [ "${HERORUN_RECONFIGURE:-0}" = "1" ]; then
  echo "build: configuring $dir/ ($*)" >&2
  cmake -S . -B "$dir" "$@" >/dev/null
fi
# Progress lines only, on stderr (`./run --report -` keeps stdout for the report); a build with
# nothing to do prints nothing.
# grep's status is not the build's: keep what cmake said. (Read after `|| true`, PIPESTATUS would
# be true's, and a failed build would pass.)
status=0
cmake --build "$dir" --target "$target" 2>&1 |
  grep --line-buffered -v -E '^(\[ *[0-9]+%\] Built target|Consolidate compiler generated)' >&2 ||
  status=${PIPESTATUS[0]}
[ "$status" -eq 0 ]
