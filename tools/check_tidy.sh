#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy: bug-finding and performance checks) over the game's sources when
# it is installed; fails, naming the findings, when any check fires.
#   tools/check_tidy.sh BUILD_DIR     (a folder configured with compile_commands.json)
# A source that passed is not checked again until it, a header of the project or .clang-tidy
# changes: the cache is outside the build folder, so a fresh build folder reuses it.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
if ! command -v clang-tidy >/dev/null; then
  echo "check_tidy: clang-tidy not installed; skipping" >&2
  exit 0
fi
[ -f "$dir/compile_commands.json" ] || { echo "check_tidy: no $dir/compile_commands.json" >&2; exit 1; }
cache="${HERORUN_TIDY_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/herorun/tidy}"
mkdir -p "$cache"
# Every header and the check list go into each source's key.
common=$( { cat .clang-tidy; git ls-files 'src/*.h' | xargs cat; } | sha1sum | cut -c1-16)
todo=()
while IFS= read -r f; do
  key=$( { echo "$common"; cat "$f"; } | sha1sum | cut -c1-40)
  [ -f "$cache/$key" ] || todo+=("$f:$key")
done < <(git ls-files 'src/*.cpp' | grep -v '^src/platform/web/')
[ ${#todo[@]} -eq 0 ] && exit 0
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
out=$(mktemp)
printf '%s\n' "${todo[@]}" | xargs -P "$jobs" -I{} sh -c '
  f=${1%%:*}; key=${1##*:}
  if r=$(clang-tidy -p "$2" --quiet "$f" 2>/dev/null) && ! printf "%s" "$r" | grep -q "warning:"; then
    touch "$3/$key"
  else
    printf "%s\n" "$r"
  fi' _ {} "$dir" "$cache" >"$out"
if grep -q "warning:" "$out"; then
  grep -E "warning:" "$out" | sort -u >&2
  echo "check_tidy: $(grep -c 'warning:' "$out") finding(s); fix them or, where a check is wrong, say why in a NOLINT" >&2
  rm -f "$out"
  exit 1
fi
rm -f "$out"
