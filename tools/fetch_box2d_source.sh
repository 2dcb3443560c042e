#!/usr/bin/env bash
# Debian ships Box2D as a shared library only. To link it into the game (no libstdc++.so and
# libbox2d.so to load and bind at every start), the build compiles Debian's own source package
# of the installed version, fetched once into the build cache here. Without it the build links
# the shared library as before. Usage: tools/fetch_box2d_source.sh [DIR]
set -euo pipefail
dir=${1:-$HOME/.cache/herorun-build}
version=$(dpkg-query -W -f='${Version}' libbox2d-dev 2>/dev/null || true)
[ -n "$version" ] || { echo "fetch_box2d_source: libbox2d-dev is not installed" >&2; exit 1; }
upstream=${version%-*}
dest="$dir/box2d-$upstream"
[ -f "$dest/.complete-$version" ] && exit 0
command -v dpkg-source >/dev/null || { echo "fetch_box2d_source: needs dpkg-dev" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The machine's own Debian sources (its mirror, suites and proxy) turned into deb-src lines, in a
# private copy with apt state of its own: the machine's apt setup is left as it is.
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial"
: >"$work/sources.list"
[ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -q '^Types:.*deb' "$f" &&
    sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/parts/$(basename "$f")"
done
apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
          -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1)
# apt hands downloads to its _apt user, which cannot enter our private folder.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update -qq >/dev/null
(cd "$work" && apt-get "${apt_opts[@]}" source -qq "box2d=$version" >/dev/null 2>&1)
[ -f "$work/box2d-$upstream/src/dynamics/b2_world.cpp" ] ||
  { echo "fetch_box2d_source: box2d $version source not unpacked" >&2; exit 1; }
mkdir -p "$dir"
rm -rf "$dest"
mv "$work/box2d-$upstream" "$dest"
touch "$dest/.complete-$version"
echo "fetch_box2d_source: box2d $version source in $dest" >&2
