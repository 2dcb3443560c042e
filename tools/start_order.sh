#!/usr/bin/env bash
# Writes tools/start_order.txt: the input sections of the game's functions that one start
# (`herorun --headless --frames 1`, art from the pack) runs. A Release link places them first
# in the program's code (CMakeLists.txt), so a start touches a few hundred KB of code together
# instead of pages strewn over all 3.7 MB: the kernel maps code in 64 KB blocks around each page
# first touched, so strewn code is resident nearly whole. Run it after larger changes to what a
# start does; a stale list costs only memory (names no longer there match nothing).
#   tools/start_order.sh [BUILD_DIR=build]
# Needs valgrind (callgrind lists every function run).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build}/herorun
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CACHE_HOME=$tmp/cache \
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$tmp/cg" \
  "$bin" --headless --frames 1 --data-dir "$tmp/data" >/dev/null 2>&1
python3 - "$tmp/cg" "$bin" >tools/start_order.txt <<'PY'
import re, sys
objects, names, order, current = {}, {}, [], None
for line in open(sys.argv[1]):
    line = line.rstrip("\n")
    m = re.match(r"^(c?ob)=\((\d+)\)(?: (.*))?$", line)
    if m:
        kind, i, name = m.groups()
        if name:
            objects[i] = name
        if kind == "ob":
            current = objects.get(i, "")
        continue
    m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line)
    if m:
        kind, i, name = m.groups()
        if name:
            names[i] = name
        if kind == "fn" and current and current.endswith("/" + sys.argv[2].split("/")[-1]):
            order.append(names[i])
seen = set()
# Sorted by name: where they lie among themselves does not matter, and a new list then differs
# from the last only where a start runs other functions.
print("# Input sections of the functions a start runs (tools/start_order.sh); one a line.")
# main and the static initialisers: GCC puts them in sections of this name, not of their own.
print(".text.startup")
for n in order:
    n = re.sub(r"'\d+$", "", n)  # callgrind's mark of a recursive call
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n):
        continue
    # A complete-object constructor or destructor is an alias of the base one's section.
    for s in (n, re.sub(r"C1([EI])", r"C2\1", n, count=1), n.replace("D1Ev", "D2Ev")):
        seen.add(s)
for s in sorted(seen):
    print(".text." + s)
PY
echo "start_order: $(grep -vc '^#' tools/start_order.txt) sections -> tools/start_order.txt" >&2
