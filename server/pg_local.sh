#!/usr/bin/env bash
# A PostgreSQL of its own in a folder, on a Unix socket inside it (no TCP port, so any number of
# these run side by side), for the local stack and the tests.
#   server/pg_local.sh start DIR    initdb DIR/data when missing, start; prints the conninfo
#   server/pg_local.sh stop DIR     fast shutdown
#   server/pg_local.sh drop DIR     stop, and remove the cluster's files kept outside DIR
# PostgreSQL refuses to run as root. As root it runs in a user namespace of its own where it is
# an ordinary user (the files stay root's, so any folder root can reach works); where namespaces
# are not allowed (a chroot, a container), as the user `postgres` (Debian's package makes it) or
# `nobody`. That user owns DIR; when a folder above DIR keeps it out (root's home, a private
# temporary folder), the cluster lives in /var/tmp/herorun-pg-HASH instead, named after DIR so a
# restart finds it again, and DIR/pgdir says where.
set -euo pipefail
cmd=${1:?start, stop or drop} dir=${2:?folder}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "pg_local: PostgreSQL is not installed (tools/setup.sh installs it)" >&2
  exit 1
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
as=()
pg=$dir  # the cluster's folder: data, socket and logs
if [ "$(id -u)" -eq 0 ]; then
  # HERORUN_PG_NO_USERNS=1 takes the second way where namespaces work too (its test).
  if [ "${HERORUN_PG_NO_USERNS:-0}" != 1 ] && unshare --user --map-user=1 --map-group=1 true 2>/dev/null; then
    as=(unshare --user --map-user=1 --map-group=1)
  else
    user=postgres
    id -u postgres >/dev/null 2>&1 || user=nobody
    as=(runuser -u "$user" --)
    chown "$user" "$dir"
    if [ -f "$dir/pgdir" ]; then
      pg=$(cat "$dir/pgdir")
    elif ! "${as[@]}" test -x "$dir" -a -w "$dir" 2>/dev/null; then
      pg=/var/tmp/herorun-pg-$(printf '%s' "$dir" | cksum | cut -d' ' -f1)
      printf '%s\n' "$pg" >"$dir/pgdir"
    fi
    if [ "$pg" != "$dir" ] && [ "$cmd" = start ]; then
      mkdir -p "$pg"
      chown "$user" "$pg"
      chmod 700 "$pg"
    fi
  fi
fi
case $cmd in
  start)
    if [ ! -f "$pg/data/PG_VERSION" ]; then
      "${as[@]}" "$bin/initdb" -D "$pg/data" -U herorun --auth=trust -E UTF8 --locale=C.UTF-8 \
        >"$pg/initdb.log" 2>&1 || { cat "$pg/initdb.log" >&2; exit 1; }
    fi
    # Sockets only, in the folder; fsync off is the tests' and the local stack's choice (a
    # machine crash may lose the last commits there), not a production setting.
    "${as[@]}" "$bin/pg_ctl" -D "$pg/data" -l "$pg/postgres.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$pg' -c fsync=${HERORUN_PG_FSYNC:-off} -c max_connections=200" \
      start >/dev/null || { tail -20 "$pg/postgres.log" >&2; exit 1; }
    "${as[@]}" "$bin/createdb" -h "$pg" -U herorun herorun 2>/dev/null || true
    echo "host=$pg user=herorun dbname=herorun"
    ;;
  stop)
    [ -f "$pg/data/postmaster.pid" ] || exit 0
    "${as[@]}" "$bin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null
    ;;
  drop)
    if [ -f "$pg/data/postmaster.pid" ]; then
      "${as[@]}" "$bin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$pg/data"
    if [ "$pg" != "$dir" ]; then rm -rf "$pg" "$dir/pgdir"; fi
    ;;
  *)
    echo "pg_local: start, stop or drop, not $cmd" >&2
    exit 2
    ;;
esac
