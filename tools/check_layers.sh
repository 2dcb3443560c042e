#!/usr/bin/env bash
# Fails when the game folders include each other in a circle (printing the circle), when the
# engine or a back-end includes a game folder, or when a file outside the back-ends
# (src/platform/) and the renderer's drawing (src/engine/render/) includes an SDL header.
#
# The graph is folder-level: an edge A -> B for every `#include "B/..."` in a file under src/A/.
# HERORUN_LAYERS_SDL=warn reports stray SDL includes without failing (while the SDL code is
# still being moved behind the back-ends); anything else, or unset, makes them fail.
set -euo pipefail
cd "$(dirname "$0")/.."
sdl_mode=${HERORUN_LAYERS_SDL:-fail}
game="state core opponents presentation screens ads scenes art app"
status=0

is_game() { case " $game " in *" $1 "*) return 0 ;; esac; return 1; }

# "from to file" for every include of one top folder of src/ by another.
edges=$(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' |
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    from=${f#src/}; from=${from%%/*}
    sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)/.*|\1|p' "$f" |
      sort -u | while IFS= read -r to; do
        if [ "$to" != "$from" ]; then echo "$from $to $f"; fi
      done
  done)

# The engine and the back-ends know nothing of the game.
while read -r from to f; do
  [ -n "$from" ] || continue
  if { [ "$from" = engine ] || [ "$from" = platform ]; } && is_game "$to"; then
    echo "check_layers: $f ($from) includes the game folder $to/" >&2
    status=1
  fi
done <<<"$edges"

# A circle among the game folders: depth-first search, printing the first circle found.
find_cycle() {
  awk '
    { adj[$1] = adj[$1] " " $2; nodes[$1] = 1; nodes[$2] = 1 }
    function visit(n,   i, k, m, list) {
      state[n] = 1; stack[++depth] = n
      k = split(adj[n], list, " ")
      for (i = 1; i <= k; i++) {
        m = list[i]
        if (state[m] == 1) {
          out = m
          for (j = depth; j >= 1 && stack[j] != m; j--) out = stack[j] " -> " out
          print m " -> " out
          exit 0
        }
        if (state[m] == 0) visit(m)
      }
      state[n] = 2; depth--
    }
    END { for (n in nodes) if (state[n] == 0) visit(n) }'
}
game_edges() {
  echo "$edges" | while read -r from to f; do
    if [ -n "$from" ] && is_game "$from" && is_game "$to"; then echo "$from $to"; fi
  done | sort -u
}
cycle=$(game_edges | find_cycle)
if [ -n "$cycle" ]; then
  echo "check_layers: the game folders include each other in a circle: $cycle" >&2
  read -r -a hops <<<"${cycle//->/}"
  for ((i = 0; i + 1 < ${#hops[@]}; i++)); do
    echo "$edges" | awk -v a="${hops[i]}" -v b="${hops[i + 1]}" \
      '$1 == a && $2 == b { print "  " $3 " includes " b "/" }' >&2
  done
  status=1
fi

# SDL only in the back-ends and the renderer's drawing.
stray=$(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' |
  grep -v -e '^src/platform/' -e '^src/engine/render/' |
  while IFS= read -r f; do
    [ -f "$f" ] && grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL2/)?SDL[A-Za-z0-9_]*\.h[>"]' "$f" || true
  done)
if [ -n "$stray" ]; then
  if [ "$sdl_mode" = warn ]; then
    echo "check_layers: warning (HERORUN_LAYERS_SDL=warn): SDL included outside src/platform/ and src/engine/render/:" $stray >&2
  else
    echo "check_layers: SDL included outside src/platform/ and src/engine/render/:" $stray >&2
    status=1
  fi
fi
exit $status
