#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: bug-finding and performance checks) over the game's sources, in
# parallel, when it is installed; fails, naming the findings, when any check fires.
#   tools/check_tidy.sh BUILD_DIR     (a folder configured with compile_commands.json)
# A source that passed is not checked again until it, a header of the project it includes, the
# compile flags, .clang-tidy or clang-tidy itself changes. The record of passed sources is kept
# with the user's caches (HERORUN_TIDY_CACHE overrides), not in the build folder: a fresh build
# folder or clone of the same code reuses it. CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${1:-build}
# Debian 12's clang-tidy-14 is the one the code is kept clean for; a newer one brings new checks
# under bugprone-* and performance-*, and may find more.
tidy=
for t in clang-tidy-14 clang-tidy clang-tidy-{19,18,17,16,15}; do
  if command -v "$t" >/dev/null; then
    tidy=$t
    break
  fi
done
if [ -z "$tidy" ]; then
  echo "check_tidy: skipped, clang-tidy is not installed (tools/setup.sh installs it)" >&2
  exit 0
fi
db="$dir/compile_commands.json"
[ -f "$db" ] || { echo "check_tidy: no $db (configure $dir first)" >&2; exit 1; }
cache="${HERORUN_TIDY_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/herorun/tidy}"
mkdir -p "$cache"

# "source object" for the game's own sources that this build compiles (the browser and phone
# files are not in it); the object names the compiler's list of what the source includes.
objects=$(awk -v root="$root/" '
  /"command":/ { obj = $0; sub(/.* -o /, "", obj); sub(/ .*/, "", obj) }
  /"file":/ { f = $0; sub(/.*"file": "/, "", f); sub(/".*/, "", f)
              if (index(f, root "src/") == 1) print substr(f, length(root) + 1), obj }' "$db")
# The flags, without this folder's path and each file's own names, go into every key: a Release
# and a sanitizer build share entries only where their flags agree.
flags=$(grep '"command"' "$db" | grep -F -- "-c $root/src/" |
  sed -e "s|$root||g" -e 's| -o [^ ]*||' -e 's| -c [^ ]*||' | sort -u)
common=$( { "$tidy" --version; cat .clang-tidy; echo "$flags"; } | sha1sum | cut -c1-16)
# One hash per tracked source and header, all in one go (a process per file costs seconds).
declare -A sum
while read -r h f; do sum[$f]=$h; done < <(git ls-files -z 'src/*.cpp' 'src/*.h' | xargs -0 sha1sum)
mapfile -t all_headers < <(git ls-files 'src/*.h')
keys=$(mktemp -d)
trap 'rm -rf "$keys"' EXIT
names=()
set -f  # the dependency files' words are split below, never globbed
while read -r f obj; do
  [ -n "${sum[$f]:-}" ] || continue
  # The project's headers this source includes, from the build's dependency file; all of them
  # where there is none (a generator that keeps no such file).
  headers=()
  if [ -f "$dir/$obj.d" ]; then
    for w in $(<"$dir/$obj.d"); do
      [[ $w == "$root"/src/*.h ]] && headers+=("${w#"$root"/}")
    done
  else
    headers=("${all_headers[@]}")
  fi
  {
    echo "$common $f ${sum[$f]}"
    for h in "${headers[@]}"; do echo "$h ${sum[$h]:-untracked}"; done
  } >"$keys/${#names[@]}"
  names+=("$f")
done <<<"$objects"
set +f
total=${#names[@]}
todo=()
if [ "$total" -gt 0 ]; then
  while read -r key file; do
    f=${names[${file##*/}]}
    if [ -f "$cache/$key" ]; then
      touch "$cache/$key"  # in use: kept by the pruning below
    else
      todo+=("$(wc -c <"$f") $f:$key")
    fi
  done < <(cd "$keys" && sha1sum -- *)
fi
# Entries of code long gone (a month unused) are dropped.
find "$cache" -type f -mtime +30 -delete 2>/dev/null || true
[ ${#todo[@]} -eq 0 ] && exit 0

jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
echo "check_tidy: checking ${#todo[@]} of $total sources ($jobs at a time)" >&2
out="$keys/out"
# Biggest first, so that no long file starts last.
printf '%s\n' "${todo[@]}" | sort -rn | cut -d' ' -f2- |
  xargs -P "$jobs" -I{} sh -c '
    f=${1%%:*}; key=${1##*:}
    if r=$("$4" -p "$2" --quiet --header-filter="^$5/src/" "$f" 2>&1) &&
       ! printf "%s" "$r" | grep -q "warning:"; then
      touch "$3/$key"
    else
      printf "%s\n%s\n" "$r" "$f: clang-tidy did not pass it"
    fi' _ {} "$dir" "$cache" "$tidy" "$root" >"$out"
if [ -s "$out" ]; then
  # A header's finding shows once, whichever sources include it.
  found=$(grep -E "(warning|error):" "$out" | sed "s|^$root/||" | sort -u || true)
  [ -n "$found" ] || found=$(grep "did not pass" "$out")
  echo "$found" >&2
  echo "check_tidy: $(echo "$found" | wc -l) finding(s);" \
       "fix them, or where a check is wrong for a line, say why in a NOLINT" \
       "(details: $tidy -p $dir FILE)" >&2
  exit 1
fi
