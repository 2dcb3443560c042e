#!/usr/bin/env bash
# Builds the browser version into build-web/site (incremental after the first time).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(tools/web_setup.sh | tail -1)
export NODE_PATH=/usr/share/nodejs
if [ ! -f build-web/CMakeCache.txt ] || ! grep -q "HERORUN_WEB_PREFIX:PATH=$prefix\$" build-web/CMakeCache.txt; then
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DHERORUN_WEB_PREFIX:PATH="$prefix" >/dev/null
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build build-web -j"$jobs" >build-web/build.log 2>&1 || { tail -40 build-web/build.log | cut -c1-400 >&2; exit 1; }
echo "$PWD/build-web/site"
