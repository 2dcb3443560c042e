#!/usr/bin/env bash
# The boards' load test on 127.0.0.1 (server/bench/load.cpp says what it does), bounded in time
# and count. Arguments go to the program, e.g. --workers 4 --rate 8 --seconds 60.
#   server/bench/load.sh [--workers N] [--rate R] [--seconds S] [--max N] [--entries N] ...
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/setup.sh
cmake -S . -B build -DHERORUN_SERVER=ON -DHERORUN_BENCH=ON >/dev/null
tools/build.sh build herorun
tools/build.sh build herorun-server
tools/build.sh build herorun_server_load
mkdir -p build/load-cache
exec build/server/herorun_server_load --server-bin build/server/herorun-server \
  --game-bin "$PWD/build/herorun" --source "$PWD" --cache build/load-cache "$@"
