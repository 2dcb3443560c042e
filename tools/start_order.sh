#!/usr/bin/env bash
# Writes tools/start_order.txt: the input sections of the game's functions that a start
# (`herorun --headless --frames 1`, art from the pack, a first start and a returning one) runs.
# A Release link places them first in the program's code (CMakeLists.txt), so a start touches a
# few hundred KB of code together instead of pages strewn over all 3.7 MB: the kernel maps code
# in 64 KB blocks around each page first touched, so strewn code is resident nearly whole. Every
# function a start runs that the list lacks brings a block of its own, so the list is checked
# by the test suite (--check) and made again here after changes to what a start runs.
#   tools/start_order.sh [--check] [BUILD_DIR=build]
# --check: compare instead of writing; status 1 and the difference when the list is not the
# build's. Needs valgrind (callgrind lists every function run).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C  # comm compares in the order the list is sorted
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
bin=${1:-build}/herorun
command -v valgrind >/dev/null || { echo "start_order: needs valgrind" >&2; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A player's first start (a new data folder) and a returning one (the same folder again).
for run in first again; do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CACHE_HOME=$tmp/cache \
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$tmp/cg.$run" \
    "$bin" --headless --frames 1 --data-dir "$tmp/data" >/dev/null 2>&1
done
python3 - "$bin" "$tmp/cg.first" "$tmp/cg.again" >"$tmp/order.txt" <<'PY'
import re, sys
names, order = {}, []
for path in sys.argv[2:]:
  objects, current = {}, None
  for line in open(path):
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
            names[(path, i)] = name
        if kind == "fn" and current and current.endswith("/" + sys.argv[1].split("/")[-1]):
            order.append(names[(path, i)])
# Every name of each function run: callgrind gives one, the section bears another where
# symbols are aliases (complete and base constructors, old and new manglings of a template).
import subprocess
at, names_at = {}, {}
for row in subprocess.run(["nm", "--defined-only", sys.argv[1]], capture_output=True,
                          text=True, check=True).stdout.splitlines():
  f = row.split()
  if len(f) == 3 and f[1] in "tTwW":
    at[f[2]] = f[0]
    names_at.setdefault(f[0], []).append(f[2])
seen = set()
# Sorted by name: where they lie among themselves does not matter, and a new list then differs
# from the last only where a start runs other functions.
print("# Input sections of the functions a start runs (tools/start_order.sh); one a line.")
# main and the static initialisers: GCC puts them in sections of this name, not of their own.
print(".text.startup")
print(".text.startup.*")
for n in order:
    n = re.sub(r"'\d+$", "", n)  # callgrind's mark of a recursive call
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.$]*", n) or n.startswith("_GLOBAL__sub_I_"):
        continue  # static initialisers are in .text.startup.* (above)
    # A complete-object constructor or destructor is an alias of the base one's section.
    for s in (n, re.sub(r"C1([EI])", r"C2\1", n, count=1), n.replace("D1Ev", "D2Ev")):
        seen.add(s)
    seen.update(names_at.get(at.get(n), []))
for s in sorted(seen):
    print(".text." + s)
PY
if [ "$check" = 1 ]; then
  if ! cmp -s "$tmp/order.txt" tools/start_order.txt; then
    missing=$(comm -13 tools/start_order.txt "$tmp/order.txt" | grep -c . || true)
    stale=$(comm -23 tools/start_order.txt "$tmp/order.txt" | grep -c . || true)
    echo "start_order: tools/start_order.txt is not what $bin runs at a start: $missing functions" \
      "run that it lacks, $stale listed that no start runs; run tools/start_order.sh and commit it" >&2
    diff tools/start_order.txt "$tmp/order.txt" | grep '^[<>]' | head -20 >&2
    exit 1
  fi
  echo "start_order: tools/start_order.txt is current ($(grep -vc '^#' "$tmp/order.txt") sections)" >&2
  exit 0
fi
cp "$tmp/order.txt" tools/start_order.txt
echo "start_order: $(grep -vc '^#' tools/start_order.txt) sections -> tools/start_order.txt" >&2
