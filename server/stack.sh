#!/usr/bin/env bash
# The boards on this machine: PostgreSQL in a folder, the HTTP front on 127.0.0.1 and its
# verifiers, started and stopped with one command.
#   server/stack.sh start    builds what is missing, starts everything, prints the URL
#   server/stack.sh stop     stops it all (the data stays in the folder)
#   server/stack.sh status
# HERORUN_STACK_DIR (default .stack/ here) keeps the database, the logs and the pid files;
# HERORUN_STACK_PORT (default 8427), HERORUN_STACK_WORKERS (default 2) and the binaries
# (HERORUN_SERVER_BIN, HERORUN_GAME_BIN; default: built in build/) and the verifiers' memory
# limit (HERORUN_STACK_MEMORY_MIB, 0 for none: a sanitizer's build reserves far more) can be set.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:-start}
dir=${HERORUN_STACK_DIR:-$here/.stack}
port=${HERORUN_STACK_PORT:-8427}
workers=${HERORUN_STACK_WORKERS:-2}
server=${HERORUN_SERVER_BIN:-$here/build/server/herorun-server}
game=${HERORUN_GAME_BIN:-$here/build/herorun}

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

stop_one() {
  local pidfile=$1
  if running "$pidfile"; then
    local pid
    pid=$(cat "$pidfile")
    kill "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  fi
  rm -f "$pidfile"
}

case $cmd in
  start)
    if [ ! -x "$server" ] || [ ! -x "$game" ]; then
      echo "stack: building the game and herorun-server in build/" >&2
      (cd "$here" && tools/setup.sh && cmake -S . -B build -DHERORUN_SERVER=ON >/dev/null &&
        tools/build.sh build herorun && tools/build.sh build herorun-server)
    fi
    mkdir -p "$dir"
    if running "$dir/serve.pid"; then
      echo "stack: already running on http://127.0.0.1:$port ($0 stop stops it)" >&2
      exit 0
    fi
    db=$("$here/server/pg_local.sh" start "$dir/pg")
    version=$("$game" --version | awk '{print $NF}')
    nohup "$server" serve --db "$db" --port "$port" >"$dir/serve.log" 2>&1 &
    echo $! >"$dir/serve.pid"
    nohup "$server" verify --db "$db" --game "$version=$game" --workers "$workers" \
      --work-dir "$dir/verify" --memory-mib "${HERORUN_STACK_MEMORY_MIB:-1024}" \
      >"$dir/verify.log" 2>&1 &
    echo $! >"$dir/verify.pid"
    for _ in $(seq 100); do
      grep -q "serving on" "$dir/serve.log" 2>/dev/null && break
      running "$dir/serve.pid" || break
      sleep 0.1
    done
    if ! grep -q "serving on" "$dir/serve.log"; then
      cat "$dir/serve.log" >&2
      "$0" stop
      exit 1
    fi
    echo "http://127.0.0.1:$port"
    echo "stack: up (build $version, $workers verifiers; logs in $dir); $0 stop stops it" >&2
    ;;
  stop)
    stop_one "$dir/serve.pid"
    stop_one "$dir/verify.pid"
    [ -d "$dir/pg" ] && "$here/server/pg_local.sh" stop "$dir/pg"
    echo "stack: stopped" >&2
    ;;
  status)
    for p in serve verify; do
      if running "$dir/$p.pid"; then echo "$p: running ($(cat "$dir/$p.pid"))"; else echo "$p: stopped"; fi
    done
    ;;
  *)
    echo "stack: start, stop or status, not $cmd" >&2
    exit 2
    ;;
esac
