#!/usr/bin/env bash
# Installs what the build needs from Debian's packages (as root), or says the one line to run.
set -euo pipefail
PKGS=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev
      libbox2d-dev libsqlite3-dev libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev
      libbenchmark-dev fonts-dejavu-core clang-format)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "setup: missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
