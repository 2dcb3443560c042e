#!/usr/bin/env bash
# A PostgreSQL of its own in a folder, on a Unix socket inside it (no TCP port, so any number of
# these run side by side), for the local stack and the tests.
#   server/pg_local.sh start DIR    initdb DIR/data when missing, start; prints the conninfo
#   server/pg_local.sh stop DIR     fast shutdown
# PostgreSQL refuses to run as root. As root it runs in a user namespace of its own where it is
# an ordinary user (the files stay root's, so any folder root can reach works); where namespaces
# are not allowed, as the user `postgres` (Debian's package makes it) or `nobody`, who then owns
# DIR and must be able to reach it.
set -euo pipefail
cmd=${1:?start or stop} dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "pg_local: PostgreSQL is not installed (tools/setup.sh installs it)" >&2
  exit 1
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
as=()
if [ "$(id -u)" -eq 0 ]; then
  if unshare --user --map-user=1 --map-group=1 true 2>/dev/null; then
    as=(unshare --user --map-user=1 --map-group=1)
  else
    user=postgres
    id -u postgres >/dev/null 2>&1 || user=nobody
    chown "$user" "$dir"
    as=(runuser -u "$user" --)
  fi
fi
case $cmd in
  start)
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      "${as[@]}" "$bin/initdb" -D "$dir/data" -U herorun --auth=trust -E UTF8 --locale=C.UTF-8 \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    # Sockets only, in the folder; fsync off is the tests' and the local stack's choice (a
    # machine crash may lose the last commits there), not a production setting.
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=${HERORUN_PG_FSYNC:-off} -c max_connections=200" \
      start >/dev/null || { tail -20 "$dir/postgres.log" >&2; exit 1; }
    "${as[@]}" "$bin/createdb" -h "$dir" -U herorun herorun 2>/dev/null || true
    echo "host=$dir user=herorun dbname=herorun"
    ;;
  stop)
    [ -f "$dir/data/postmaster.pid" ] || exit 0
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
  *)
    echo "pg_local: start or stop, not $cmd" >&2
    exit 2
    ;;
esac
