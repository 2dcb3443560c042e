#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ file differs from what clang-format makes of it.
# Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format not installed; skipping the format check" >&2
  exit 0
fi
files=()
while IFS= read -r f; do
  [ -f "$f" ] && files+=("$f")
done < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || exit 0
# Files in batches, a few batches at once: one clang-format per file took seconds.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"
status=0
out=$(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$jobs" -n 40 clang-format --style=file --dry-run -Werror 2>&1) || status=$?
[ "$status" -eq 0 ] && exit 0
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$out" | sort -u)
if [ ${#bad[@]} -eq 0 ]; then
  # clang-format itself failed (a broken .clang-format, say): show what it said.
  echo "$out" >&2
  exit 1
fi
echo "check_format: ${#bad[@]} file(s) differ from .clang-format: ${bad[*]}" >&2
echo "check_format: run: clang-format -i ${bad[*]}" >&2
exit 1
