#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (as root), or says the one line to run.
#   tools/setup.sh                everything the game, its tests and benchmarks need
#   tools/setup.sh --play         only what building and playing the game needs
#   tools/setup.sh [--play] --web the browser build's tools as well
# Exit status 1: packages are missing and cannot be installed here (the line says what to run).
# HERORUN_SKIP_SETUP=1 skips the check (a machine set up by other means, or without dpkg).
set -euo pipefail
[ "${HERORUN_SKIP_SETUP:-0}" = "1" ] && exit 0
# One package a line, so that lists grown on several branches at once merge cleanly.
PLAY=(
  g++
  cmake
  make
  pkg-config
  libsdl2-dev
  libsdl2-ttf-dev
  libbox2d-dev
  libsqlite3-dev
  libcli11-dev
  nlohmann-json3-dev
  libpng-dev
  libcurl4-openssl-dev
  fonts-dejavu-core
  dpkg-dev
)
DEV=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang-format
  clang-tidy
  xvfb
  libpqxx-dev
  libcpp-httplib-dev
  libsodium-dev
  postgresql
  clang-14
  libclang-rt-14-dev
  valgrind
)
# The browser build (tools/web_setup.sh): the compiler, the browser its tests drive, node and
# npm for playwright-core, what the libraries' builds use (dpkg-source, tcl for SQLite), and
# brotli and gzip for the pre-compressed copies the page's server sends.
WEB=(
  emscripten
  brotli
  gzip
  chromium
  nodejs
  npm
  tcl
  fonttools
  dpkg-dev
  fonts-dejavu-core
)
play_only=0 web=0
for arg in "$@"; do
  case $arg in
    --play) play_only=1 ;;
    --web) web=1 ;;
    *) echo "setup: unknown option $arg (takes --play, --web)" >&2; exit 2 ;;
  esac
done
pkgs=("${PLAY[@]}")
[ "$play_only" = 1 ] || pkgs+=("${DEV[@]}")
[ "$web" = 1 ] && pkgs+=("${WEB[@]}")
mapfile -t pkgs < <(printf '%s\n' "${pkgs[@]}" | sort -u)

if ! command -v dpkg-query >/dev/null; then
  echo "setup: no dpkg-query on this machine, so packages are not checked" \
       "(install: ${pkgs[*]}; HERORUN_SKIP_SETUP=1 skips this line)" >&2
  exit 0
fi

# Box2D's source, to link it into the programs; the shared library is used without it.
box2d_source() {
  "$(dirname "$0")/fetch_box2d_source.sh" || echo "setup: Box2D stays a shared library" >&2
}

# The packages of the list that dpkg does not have installed, one a line. dpkg-query fails for
# a name it has never heard of (a machine that never had the package): that is "missing" too,
# so its status is not the answer, the lines it printed are.
missing_packages() {
  local installed p
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${pkgs[@]}" 2>/dev/null |
              awk '$NF == "installed" {print $1}' || true)
  for p in "${pkgs[@]}"; do
    # NodeSource's nodejs carries npm inside and conflicts with Debian's npm package.
    [ "$p" = npm ] && command -v npm >/dev/null && continue
    grep -qxF "$p" <<<"$installed" || echo "$p"
  done
}

# A stamp per package list, newer than dpkg's status file, means nothing changed since the
# last check found nothing missing: the check itself costs most of a second.
stamp_dir="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/herorun"
stamp="$stamp_dir/setup-$(printf '%s\n' "${pkgs[@]}" | cksum | cut -d' ' -f1)"
status=/var/lib/dpkg/status
if [ -f "$stamp" ] && { [ ! -e "$status" ] || [ "$stamp" -nt "$status" ]; }; then
  box2d_source
  exit 0
fi

mapfile -t missing < <(missing_packages)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    line="apt-get install -y ${missing[*]}"
    if command -v sudo >/dev/null; then
      echo "setup: missing packages; run: sudo $line" >&2
    else
      echo "setup: missing packages; run as root: $line" >&2
    fi
    exit 1
  fi
  echo "setup: installing ${#missing[@]} packages (a few minutes the first time): ${missing[*]}" >&2
  start=$SECONDS
  export DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { echo "setup: apt-get could not install ${missing[*]}" >&2; exit 1; }
  # What apt-get said it did is not the check: dpkg's own record is.
  mapfile -t missing < <(missing_packages)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: still missing after apt-get install: ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installed in $((SECONDS - start)) s" >&2
fi
mkdir -p "$stamp_dir" 2>/dev/null && touch "$stamp" 2>/dev/null || true
box2d_source
