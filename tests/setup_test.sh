#!/usr/bin/env bash
# tools/setup.sh (and tools/web_setup.sh's package step) on made-up machines: stub dpkg-query,
# apt-get, id and sudo on a PATH that holds nothing else of the system's package tools. Each
# case is a machine (what dpkg knows, who runs it, whether sudo exists) and what must happen:
# the exit status, the line printed, the packages handed to apt-get, and whether the stamp that
# skips later checks is written.
#   tests/setup_test.sh [SETUP_SH [WEB_SETUP_SH]]   (default: the scripts beside this folder)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
setup_sh=${1:-$here/tools/setup.sh}
web_setup_sh=${2:-$here/tools/web_setup.sh}
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

# The script's own package lists, so the cases say "all of them" without restating them.
eval "$(awk '/^(PLAY|DEV|WEB)=\(/ {on = 1} on {print} on && /\)/ {on = 0}' "$setup_sh")"
sorted() { printf '%s\n' "$@" | sort -u | tr '\n' ' ' | sed 's/ $//'; }
all_play=$(sorted "${PLAY[@]}")
all_dev=$(sorted "${PLAY[@]}" "${DEV[@]}")
declare -p WEB >/dev/null 2>&1 || WEB=()  # (an older script had no browser list)
all_web=$(sorted "${PLAY[@]}" "${DEV[@]}" "${WEB[@]}")

# The system tools the scripts use, and nothing else: no real dpkg-query, apt-get or sudo.
mkdir -p "$top/bin"
for t in bash sh env awk sort comm cksum cut mkdir touch rm cat dirname basename grep sed head \
  tail tr mktemp ls wc sha256sum uniq mv find tee; do
  p=$(command -v "$t") && ln -s "$p" "$top/bin/$t"
done

# A machine: $1 = dpkg's database, "name status..." a line. A name not in it is one dpkg has
# never heard of.
make_machine() {
  m=$(mktemp -d "$top/m.XXXX")
  mkdir -p "$m/stub" "$m/proj/tools" "$m/home"
  cp "$setup_sh" "$m/proj/tools/setup.sh"
  cp "$web_setup_sh" "$m/proj/tools/web_setup.sh"
  printf '%s\n' "$1" | sed '/^$/d' >"$m/db"
  cat >"$m/proj/tools/fetch_box2d_source.sh" <<'EOF'
#!/usr/bin/env bash
echo fetched >>"$FAKE/box2d.log"
EOF
  # dpkg-query -W -f=FORMAT NAME...: a line per known name, "no packages found" for the rest.
  cat >"$m/stub/dpkg-query" <<'EOF'
#!/usr/bin/env bash
echo "dpkg-query $*" >>"$FAKE/dpkg.log"
fmt='${Package}\n'
names=()
for a in "$@"; do
  case $a in -W) ;; -f=*) fmt=${a#-f=} ;; -f) ;; -*) ;; *) names+=("$a") ;; esac
done
status=0
for n in "${names[@]}"; do
  line=$(grep -m1 "^$n " "$FAKE/db")
  if [ -z "$line" ]; then
    echo "dpkg-query: no packages found matching $n" >&2
    status=1
    continue
  fi
  st=${line#* }
  out=${fmt//'${Package}'/$n}
  out=${out//'${Status}'/$st}
  out=${out//'${Version}'/1.0-1}
  printf '%b' "$out"
done
exit $status
EOF
  # apt-get: logged; "install" marks the names installed unless FAKE_APT_NOOP=1 (an apt that
  # says yes and does nothing).
  cat >"$m/stub/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE/apt.log"
[ "${1:-}" = install ] || [ "${*/install/}" != "$*" ] || exit 0
[ "${FAKE_APT_NOOP:-0}" = 1 ] && exit 0
for a in "$@"; do
  case $a in -* | install) continue ;; esac
  grep -v "^$a " "$FAKE/db" >"$FAKE/db.new"
  echo "$a install ok installed" >>"$FAKE/db.new"
  mv "$FAKE/db.new" "$FAKE/db"
done
EOF
  cat >"$m/stub/id" <<'EOF'
#!/usr/bin/env bash
[ "${1:-}" = -u ] && { echo "$FAKE_UID"; exit 0; }
echo "uid=$FAKE_UID"
EOF
  chmod +x "$m/stub/"* "$m/proj/tools/"*
}

# dpkg's database with every name of the lists installed but the ones named.
installed_but() {
  local p
  for p in $(sorted "${PLAY[@]}" "${DEV[@]}" "${WEB[@]}"); do
    grep -qxF -- "$p" < <(tr ' ' '\n' <<<"$1") || echo "$p install ok installed"
  done
}

failures=0 case_failures=0
fail() { echo "FAIL [$name]: $*"; failures=$((failures + 1)); }

# check NAME DB UID SUDO(1/0) SCRIPT ARGS STATUS LINES APT STAMP
#   LINES: what is printed on stderr, one extended regex a line for each line ('' = nothing)
#   APT:  the packages of the "apt-get install" call, sorted ('-' = no apt-get call at all)
#   STAMP: 1 = the stamp is written, 0 = it is not
check() {
  name=$1 case_failures=$failures
  local db=$2 uid=$3 sudo=$4 script=$5 args=$6 want_status=$7 want_line=$8 want_apt=$9
  local want_stamp=${10}
  make_machine "$db"
  [ "$sudo" = 1 ] && printf '#!/bin/sh\nexit 0\n' >"$m/stub/sudo" && chmod +x "$m/stub/sudo"
  [ -n "${FAKE_NPM:-}" ] && printf '#!/bin/sh\nexit 0\n' >"$m/stub/npm" && chmod +x "$m/stub/npm"
  local status=0
  # shellcheck disable=SC2086
  env -i PATH="$m/stub:$top/bin" HOME="$m/home" XDG_CACHE_HOME="$m/home/.cache" FAKE="$m" \
    FAKE_UID="$uid" FAKE_APT_NOOP="${FAKE_APT_NOOP:-0}" \
    bash "$m/proj/tools/$script" $args >"$m/out" 2>"$m/err" </dev/null || status=$?
  local said got_apt
  said=$(cat "$m/err")
  [ "$status" -eq "$want_status" ] || fail "exit status $status, wanted $want_status (said: $said)"
  local i=0 ok=1 want
  mapfile -t want <<<"$want_line"
  [ -n "$want_line" ] || want=()
  mapfile -t got <"$m/err"
  [ ${#got[@]} -eq ${#want[@]} ] || ok=0
  for ((i = 0; ok && i < ${#want[@]}; i++)); do
    grep -qxE -- "${want[i]}" <<<"${got[i]}" || ok=0
  done
  [ "$ok" = 1 ] || fail "printed \"$said\", wanted ${#want[@]} line(s) matching \"$want_line\""
  if [ "$want_apt" = - ]; then
    [ ! -s "$m/apt.log" ] || fail "apt-get was called: $(tr '\n' ';' <"$m/apt.log")"
  else
    got_apt=$(grep '^apt-get .*install' "$m/apt.log" 2>/dev/null | tr ' ' '\n' |
              grep -v -e '^-' -e '^apt-get$' -e '^install$' | sort | tr '\n' ' ' | sed 's/ $//')
    [ "$got_apt" = "$want_apt" ] || fail "apt-get installed \"$got_apt\", wanted \"$want_apt\""
  fi
  local stamps
  stamps=$(find "$m/home/.cache/herorun" -name 'setup-*' 2>/dev/null | wc -l)
  [ "$stamps" -eq "$want_stamp" ] || fail "$stamps stamp(s) written, wanted $want_stamp"
  [ "$failures" -gt "$case_failures" ] || echo "ok [$name]"
}
q() { printf '%s' "$1" | sed 's/[.+]/\\&/g'; }  # a package list as a regex

# Three kinds of missing: never heard of (not in the database), removed with its configuration
# kept, and known to dpkg but never installed.
three="cmake libbox2d-dev xvfb"
mixed="$(installed_but "$three")
xvfb deinstall ok config-files
cmake unknown ok not-installed"
none_missing=$(installed_but "")
nl=$'\n'

check "fresh machine, root: installs every package" \
  "" 0 0 setup.sh "" 0 "setup: installing [0-9]+ packages .*${nl}setup: installed in [0-9]+ s" \
  "$all_dev" 1
check "fresh machine, user with sudo: the sudo line, nothing installed" \
  "" 1000 1 setup.sh "" 1 "setup: missing packages; run: sudo apt-get install -y $(q "$all_dev")" - 0
check "fresh machine, user without sudo: the line to run as root" \
  "" 1000 0 setup.sh "" 1 "setup: missing packages; run as root: apt-get install -y $(q "$all_dev")" - 0
check "fresh machine, --play: only what playing needs" \
  "" 1000 0 setup.sh --play 1 "setup: missing packages; run as root: apt-get install -y $(q "$all_play")" - 0
check "never known, removed, not installed: user" \
  "$mixed" 1000 1 setup.sh "" 1 "setup: missing packages; run: sudo apt-get install -y $three" - 0
check "never known, removed, not installed: root" \
  "$mixed" 0 0 setup.sh "" 0 "setup: installing 3 packages .*: $three${nl}setup: installed in [0-9]+ s" \
  "$three" 1
check "everything installed: silent, no apt-get, stamp" \
  "$none_missing" 1000 0 setup.sh "" 0 "" - 1
FAKE_APT_NOOP=1 check "an apt-get that installs nothing: no stamp" \
  "$mixed" 0 0 setup.sh "" 1 "setup: installing .*${nl}setup: still missing after apt-get install: $three" \
  "$three" 0
# The browser build's packages, from ./test and web-setup's own step.
check "fresh machine, --web, user: the browser's packages on the same line" \
  "" 1000 1 setup.sh --web 1 "setup: missing packages; run: sudo apt-get install -y $(q "$all_web")" - 0
check "web-setup's package step, user: exit 3 with the line" \
  "$(installed_but "chromium")" 1000 0 web_setup.sh --packages 3 \
  "setup: missing packages; run as root: apt-get install -y chromium" - 0
check "web-setup's package step, root: installs the browser's packages" \
  "$(grep -v -e '^emscripten ' -e '^npm ' -e '^chromium ' <<<"$none_missing")" 0 0 web_setup.sh --packages 0 \
  "setup: installing 3 packages .*${nl}setup: installed in [0-9]+ s" "chromium emscripten npm" 1
FAKE_NPM=1 check "npm inside another build of nodejs counts as installed" \
  "$(grep -v -e '^npm ' <<<"$none_missing")" 1000 0 web_setup.sh --packages 0 "" - 1

# A stamp from a check that found nothing missing skips the next check; a failed one does not.
name="stamp skips the next check" case_failures=$failures
make_machine "$none_missing"
run_in() { env -i PATH="$m/stub:$top/bin" HOME="$m/home" XDG_CACHE_HOME="$m/home/.cache" FAKE="$m" \
  FAKE_UID=1000 bash "$m/proj/tools/setup.sh" >/dev/null 2>&1 </dev/null; }
run_in && : >"$m/dpkg.log" && run_in
[ ! -s "$m/dpkg.log" ] || [ ! -e /var/lib/dpkg/status ] ||
  fail "dpkg-query ran again after a clean check"
sed -i 's/^xvfb .*/xvfb deinstall ok config-files/' "$m/db" && rm -rf "$m/home/.cache"
run_in; : >"$m/dpkg.log"; run_in
[ -s "$m/dpkg.log" ] || fail "a check that found packages missing skipped the next one"
[ "$failures" -gt "$case_failures" ] || echo "ok [$name]"

# A browser suite that cannot be set up: one line and a pass on a desk, a failure under CI.
for ci in "" true; do
  name="browser tools cannot be installed, CI=${ci:-unset}" case_failures=$failures
  make_machine ""
  cp "$here/tools/web_test.sh" "$m/proj/tools/web_test.sh"
  printf '#!/usr/bin/env bash\necho "web-setup: building zlib" >&2\necho "web-setup: no archive" >&2\nexit 3\n' \
    >"$m/proj/tools/web_setup.sh"
  status=0
  env -i PATH="$m/stub:$top/bin" HOME="$m/home" CI="$ci" bash "$m/proj/tools/web_test.sh" \
    >"$m/out" 2>"$m/err" </dev/null || status=$?
  if [ -z "$ci" ]; then
    [ "$status" -eq 0 ] || fail "exit status $status, wanted 0"
    grep -qx 'web tests skipped: .*(web-setup: no archive)' "$m/out" || fail "said \"$(cat "$m/out")\""
  else
    [ "$status" -eq 1 ] || fail "exit status $status, wanted 1"
    grep -qx 'web tests FAILED: .*(web-setup: no archive)' "$m/err" || fail "said \"$(cat "$m/err")\""
  fi
  # web-setup's progress is shown as it goes, not swallowed.
  grep -qx 'web-setup: building zlib' "$m/err" || fail "web-setup's progress was not shown"
  [ "$failures" -gt "$case_failures" ] || echo "ok [$name]"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
