#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (as root), or says the one line to run.
#   tools/setup.sh          everything: the game, its tests and benchmarks
#   tools/setup.sh --play   only what building and playing the game needs
# HERORUN_SKIP_SETUP=1 skips the check (a machine set up by other means, or without dpkg).
set -euo pipefail
[ "${HERORUN_SKIP_SETUP:-0}" = "1" ] && exit 0
PLAY=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libbox2d-dev libsqlite3-dev
      libcli11-dev nlohmann-json3-dev libpng-dev fonts-dejavu-core dpkg-dev)
DEV=(libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-tidy xvfb)
pkgs=("${PLAY[@]}")
[ "${1:-}" = "--play" ] || pkgs+=("${DEV[@]}")

if ! command -v dpkg-query >/dev/null; then
  echo "setup: no dpkg-query on this machine, so packages are not checked" \
       "(install: ${pkgs[*]}; HERORUN_SKIP_SETUP=1 skips this line)" >&2
  exit 0
fi

# A stamp per package list, newer than dpkg's status file, means nothing changed since the
# last check: the check itself costs most of a second.
stamp_dir="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/herorun"
stamp="$stamp_dir/setup-$(printf '%s\n' "${pkgs[@]}" | cksum | cut -d' ' -f1)"
status=/var/lib/dpkg/status
# Box2D's source, to link it into the programs; the shared library is used without it.
box2d_source() {
  "$(dirname "$0")/fetch_box2d_source.sh" || echo "setup: Box2D stays a shared library" >&2
}
if [ -f "$stamp" ] && { [ ! -e "$status" ] || [ "$stamp" -nt "$status" ]; }; then
  box2d_source
  exit 0
fi

missing=()
while IFS= read -r line; do
  missing+=("$line")
done < <({ dpkg-query -W -f='${Package} ${Status}\n' "${pkgs[@]}" 2>/dev/null || true; } |
         awk '$NF=="installed"{print $1}' | sort >"${TMPDIR:-/tmp}/herorun-setup.$$";
         printf '%s\n' "${pkgs[@]}" | sort | comm -23 - "${TMPDIR:-/tmp}/herorun-setup.$$";
         rm -f "${TMPDIR:-/tmp}/herorun-setup.$$")

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
mkdir -p "$stamp_dir" 2>/dev/null && touch "$stamp" 2>/dev/null || true
box2d_source
