#!/usr/bin/env bash
# Installs the browser build's tools (Debian's emscripten and chromium, playwright-core from npm)
# and builds the libraries the game links in the browser (SDL2, FreeType, SDL2_ttf, Box2D,
# SQLite) from Debian's source packages into a prefix kept outside the build folders, so only
# the first run pays for it. Emscripten's own cache is frozen here, so its ports can't be used.
#   tools/web_setup.sh              install and build what is missing; prints the prefix last
#   tools/web_setup.sh --packages   only the Debian packages (tools/setup.sh's browser list)
#   tools/web_setup.sh --check      exit 0 when everything is there, else 1 with the reason
# Exit status 3: the tools cannot be installed on this machine (not root, no package archive,
# no npm registry); the last line on stderr says why.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${HERORUN_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/herorun-web}
SRC_PKGS=(libsdl2 freetype libsdl2-ttf box2d sqlite3 zlib libpng1.6)
# LIBS_REVISION goes up only for a change that the libraries' own markers would not see.
LIBS_REVISION=1
export NODE_PATH=/usr/share/nodejs

# The packages: tools/setup.sh's lists, checked and installed there (the headers of CLI11 and
# nlohmann-json and cmake come from the playing list).
packages() { "$root/tools/setup.sh" --play --web || exit 3; }
if [ "${1:-}" = "--packages" ]; then
  packages
  exit 0
fi

# One prefix per compiler and revision.
prefix_key() {
  { emcc --version 2>/dev/null | head -1; echo "$LIBS_REVISION"; } | sha256sum | cut -c1-16
}
# The prefix is complete when it was last brought up to date by this very recipe (the lines
# between the recipe marks); each library's own marker then says whether it must be built again.
recipe() { sed -n '/^# recipe:begin/,/^# recipe:end/p' "$0" | sha256sum | cut -c1-16; }
complete() { [ "$(cat "$1/.complete" 2>/dev/null)" = "$(recipe)" ]; }

if [ "${1:-}" = "--check" ]; then
  for t in emcc chromium node npm; do
    command -v "$t" >/dev/null || { echo "$t is not installed (tools/setup.sh --web)"; exit 1; }
  done
  p="$cache/$(prefix_key)"
  complete "$p" || { echo "library prefix not built yet ($p)"; exit 1; }
  [ -d "$root/web/node_modules/playwright-core" ] || { echo "playwright-core not installed"; exit 1; }
  exit 0
fi

packages

prefix="$cache/$(prefix_key)"
built_from=
complete "$prefix" || {
  built_from=$SECONDS
  echo "web-setup: building the browser libraries into $prefix (about five minutes at -j4, once)" >&2
}
# recipe:begin
if ! complete "$prefix"; then
  # ./test's CMAKE_BUILD_PARALLEL_LEVEL holds here too: the machine may be shared.
  jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
  [ "$jobs" -gt 8 ] && jobs=8
  src="$cache/src"
  mkdir -p "$src" "$prefix"
  # Source packages come through a private copy of the system's Debian sources turned into
  # deb-src lines, with apt state of its own: the machine's apt setup is left as it is.
  apt_dir="$cache/apt"
  apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
            -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1)
  # apt hands downloads to its _apt user, which cannot enter our private folder.
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
  for p in "${SRC_PKGS[@]}"; do
    ls -d "$src/$p"-[0-9]*/ >/dev/null 2>&1 && continue
    if [ ! -f "$apt_dir/.updated" ]; then
      rm -rf "$apt_dir" && mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
      : >"$apt_dir/sources.list"
      [ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -q '^Types:.*deb' "$f" &&
          sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
      done
      apt-get "${apt_opts[@]}" update -qq >/dev/null 2>&1 ||
        { echo "web-setup: cannot read Debian's source lists" >&2; exit 3; }
      touch "$apt_dir/.updated"
    fi
    # The newest version first; a mirror may lack it (security updates), then the older ones.
    got=
    for v in "" $(apt-cache "${apt_opts[@]}" showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p'); do
      (cd "$src" && apt-get "${apt_opts[@]}" source -qq --download-only "$p${v:+=$v}" >/dev/null 2>&1) &&
        got=1 && break
    done
    [ -n "$got" ] && (cd "$src" && dpkg-source --no-check -x "$(ls "$p"_*.dsc | head -1)" >/dev/null) ||
      { echo "web-setup: cannot get the source of $p from the package archive" >&2; exit 3; }
  done
  dir_of() { ls -d "$src/$1"-[0-9]*/ 2>/dev/null | head -1; }
  log="$cache/build.log"
  : >"$log"
  ecm() { # name srcdir args...: configure, build, install one CMake project
    local name=$1 dir=$2
    shift 2
    # Each library's marker holds the options it was built with: other options, another build.
    [ "$(cat "$prefix/.done-$name" 2>/dev/null)" = "$*" ] && return 0
    echo "web-setup: building $name" >&2
    rm -rf "$cache/build-$name"
    emcmake cmake -S "$dir" -B "$cache/build-$name" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
      -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1 &&
      cmake --build "$cache/build-$name" -j"$jobs" >>"$log" 2>&1 &&
      cmake --install "$cache/build-$name" >>"$log" 2>&1 ||
      { echo "web-setup: $name failed to build, see $log" >&2; exit 1; }
    rm -rf "$cache/build-$name"
    echo "$*" >"$prefix/.done-$name"
  }
  if [ ! -f "$prefix/.done-zlib" ]; then
    echo "web-setup: building zlib" >&2
    z=$(dir_of zlib)
    rm -rf "$cache/build-zlib" && mkdir -p "$cache/build-zlib" "$prefix/lib" "$prefix/include"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
      inftrees trees uncompr zutil; do
      emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$z/$c.c" -o "$cache/build-zlib/$c.o" >>"$log" 2>&1 ||
        { echo "web-setup: zlib failed to build, see $log" >&2; exit 1; }
    done
    emar rcs "$prefix/lib/libz.a" "$cache/build-zlib"/*.o
    cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"
    rm -rf "$cache/build-zlib"
    touch "$prefix/.done-zlib"
  fi
  ecm sdl2 "$(dir_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
  # FreeType uses the zlib above: its own copy would clash with it in the link.
  ecm freetype "$(dir_of freetype)" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  ecm sdl2_ttf "$(dir_of libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON
  ecm box2d "$(dir_of box2d)" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF \
    -DBOX2D_BUILD_DOCS=OFF
  # No threads in the page. WAL with exclusive locking keeps its index in the heap: the
  # browser's file system has no shared memory to map.
  sqlite_flags="-O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_LOCKING_MODE=1"
  if [ "$(cat "$prefix/.done-sqlite" 2>/dev/null)" != "$sqlite_flags" ]; then
    echo "web-setup: building sqlite" >&2
    s=$(dir_of sqlite3)
    amal="$cache/sqlite-amalgamation"
    if [ ! -f "$amal/sqlite3.c" ]; then
      rm -rf "$amal" && mkdir -p "$amal"
      (cd "$amal" && "$s/configure" --disable-tcl >>"$log" 2>&1 && make sqlite3.c >>"$log" 2>&1) ||
        { echo "web-setup: sqlite amalgamation failed, see $log" >&2; exit 1; }
    fi
    mkdir -p "$prefix/lib" "$prefix/include"
    # shellcheck disable=SC2086
    emcc $sqlite_flags -c "$amal/sqlite3.c" -o "$cache/sqlite3.o" >>"$log" 2>&1 &&
      rm -f "$prefix/lib/libsqlite3.a" && emar rcs "$prefix/lib/libsqlite3.a" "$cache/sqlite3.o" ||
      { echo "web-setup: sqlite failed to build, see $log" >&2; exit 1; }
    cp "$amal/sqlite3.h" "$prefix/include/"
    echo "$sqlite_flags" >"$prefix/.done-sqlite"
  fi
  ecm png "$(dir_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
  # Header-only libraries come from the host's Debian packages.
  mkdir -p "$prefix/include"
  cp -r /usr/include/CLI /usr/include/nlohmann "$prefix/include/"
  recipe >"$prefix/.complete"
fi
# recipe:end
[ -z "$built_from" ] || echo "web-setup: libraries built in $((SECONDS - built_from)) s" >&2

# Playwright drives Debian's chromium; its own browser download is never used. The version is
# web/package.json's: a checkout that moved to another one installs it again.
pinned() { node -p "require('$root/web/$1').${2}" 2>/dev/null || true; }
if [ "$(pinned node_modules/playwright-core/package.json version)" != \
     "$(pinned package.json 'devDependencies["playwright-core"]')" ]; then
  echo "web-setup: installing playwright-core $(pinned package.json 'devDependencies["playwright-core"]')" >&2
  npm_log=$(mktemp)
  (cd "$root/web" && npm ci --no-audit --no-fund >"$npm_log" 2>&1) || {
    # npm's own words: the first line that names the error, else its first error line.
    why=$(grep -m1 -E '^npm (ERR!|error) .*[A-Za-z]+Error' "$npm_log" ||
          grep -m1 -E '^npm (ERR!|error)' "$npm_log" || true)
    rm -f "$npm_log"
    echo "web-setup: could not install playwright-core from the npm registry: ${why:-npm ci failed}" |
      cut -c1-300 >&2
    exit 3
  }
  rm -f "$npm_log"
fi
echo "$prefix"
