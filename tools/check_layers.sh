#!/usr/bin/env bash
# Fails when an include breaks the shape of src/ (each failure printed with the file):
#   - the game folders include each other in a circle (the circle is printed);
#   - the engine or a back-end includes a game folder;
#   - an engine module uses a module the table below does not give it, the engine's modules
#     include each other in a circle (printed), or the table itself has a circle;
#   - a module's header does not say what it may use as the table does: each module has one
#     header with a line "// Module NAME: may use A, B and C" (or "no other engine module"),
#     where text in parentheses is an aside and the list ends at the first ";" or ".";
#   - a back-end (src/platform/sdl, web, headless) is included from anywhere but app/ and
#     itself (and the browser's from the SDL one it builds on): the engine and the game see
#     the machine only through src/platform/platform.h;
#   - a third-party header sits outside its module: SQLite in engine/storage, Box2D in
#     engine/physics, emscripten in platform/web (and the browser's entry point), SDL in
#     src/platform/ and the renderer's drawing (engine/render's sources and its *_internal.h;
#     never render_system.h, which the UI and the game include);
#   - SDL's names (SDL_Surface, ...) outside src/platform/ and engine/render, or an engine/render
#     header naming them included by a file that names none itself: SDL then reaches every file
#     that includes that one, though it never includes SDL (a forward declaration does that).
#
# Nodes are the game folders, the engine's modules (engine/<module>), the seam (platform) and
# the back-ends (platform/<name>). A quoted include is read as the compiler finds it: "../x.h"
# and "x.h" from the including file's folder, "core/x.h" from src/.
# HERORUN_LAYERS_SDL=warn reports stray SDL includes without failing; anything else, or unset,
# makes them fail.
set -euo pipefail
cd "$(dirname "$0")/.."
sdl_mode=${HERORUN_LAYERS_SDL:-fail}
game="state core opponents presentation screens ads scenes art app"
status=0

# What each engine module may use of the others (what its header says under "Module"). The
# frame loop sits on top and runs them all; objects, at the ground, defines the Host that the
# loop implements and the others reach the engine through.
declare -A may_use=(
  [loop]="objects input animation audio physics render services storage ui"
  [objects]=""
  [animation]="objects"
  [audio]=""
  [input]="objects"
  [physics]="objects"
  [render]="objects animation audio services ui"
  [services]="objects"
  [storage]=""
  [ui]="objects input audio"
)

is_game() { case " $game " in *" $1 "*) return 0 ;; esac; return 1; }

# One line per include: "q FROM TO FILE" for a quoted one (TO the node it reaches) and
# "a FROM HEADER FILE" for an angled one.
includes=$(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' |
  while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done |
  awk -v tops="$game engine platform" '
    BEGIN { n = split(tops, t, " "); for (i = 1; i <= n; i++) top[t[i]] = 1 }
    function normal(p,   parts, k, i, out, d) {
      k = split(p, parts, "/"); d = 0
      for (i = 1; i <= k; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (d > 0) d--; else return ""; continue }
        stack[++d] = parts[i]
      }
      out = ""
      for (i = 1; i <= d; i++) out = out (i > 1 ? "/" : "") stack[i]
      return out
    }
    function node(p,   parts, k) {
      k = split(p, parts, "/")
      if (parts[1] != "src" || k < 3) return "outside"
      if (parts[2] == "engine" || parts[2] == "platform")
        return k > 3 ? parts[2] "/" parts[3] : parts[2]
      return parts[2]
    }
    {
      f = $0; dir = f; sub(/\/[^\/]*$/, "", dir); from = node(f)
      while ((getline line < f) > 0) {
        if (line !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
        if (match(line, /"[^"]+"/)) {
          inc = substr(line, RSTART + 1, RLENGTH - 2); first = inc; sub(/\/.*/, "", first)
          if (inc ~ /^\.\.?\// || !(first in top) || inc !~ /\//) p = normal(dir "/" inc)
          else p = "src/" inc
          print "q", from, (p == "" ? "outside" : node(p)), f, (p == "" ? "-" : p)
        } else if (match(line, /<[^>]+>/)) {
          print "a", from, substr(line, RSTART + 1, RLENGTH - 2), f
        }
      }
      close(f)
    }')

top_of() { echo "${1%%/*}"; }

while read -r kind from to f _; do
  [ "$kind" = q ] || continue
  ftop=$(top_of "$from") ttop=$(top_of "$to")
  # The engine and the back-ends know nothing of the game.
  if { [ "$ftop" = engine ] || [ "$ftop" = platform ]; } && is_game "$ttop"; then
    echo "check_layers: $f ($ftop) includes the game folder $ttop/" >&2
    status=1
  fi
  # Engine modules use only what their headers name.
  if [ "$ftop" = engine ] && [ "$ttop" = engine ] && [ "$from" != "$to" ]; then
    a=${from#engine/} b=${to#engine/}
    if [ "$a" = engine ] || [ "$b" = engine ] || [ -z "${may_use[$a]+set}" ]; then
      echo "check_layers: $f is in no engine module, or names none ($from -> $to)" >&2
      status=1
    elif [[ " ${may_use[$a]} " != *" $b "* ]]; then
      echo "check_layers: $f: engine module $a uses $b, which it may not (it may use: ${may_use[$a]:-no other module})" >&2
      status=1
    fi
  fi
  # A back-end is chosen by app/ alone (the browser's is built on the SDL one).
  if [[ "$to" == platform/* ]] && [ "$from" != "$to" ] && [ "$ftop" != app ] &&
    ! { [ "$from" = platform/web ] && [ "$to" = platform/sdl ]; }; then
    echo "check_layers: $f includes the back-end $to/; outside app/ only src/platform/platform.h" >&2
    status=1
  fi
  if [ "$to" = outside ]; then
    echo "check_layers: $f includes a file outside src/ by a relative path" >&2
    status=1
  fi
done <<<"$includes"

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
# Prints the first circle among "FROM TO FILE" edges, and the files on it; $1 names the nodes.
report_circle() {
  local what=$1 edges=$2 cycle hops i
  cycle=$(echo "$edges" | awk 'NF { print $1, $2 }' | sort -u | find_cycle)
  [ -n "$cycle" ] || return 0
  echo "check_layers: $what include each other in a circle: $cycle" >&2
  read -r -a hops <<<"${cycle//->/}"
  for ((i = 0; i + 1 < ${#hops[@]}; i++)); do
    echo "$edges" | awk -v a="${hops[i]}" -v b="${hops[i + 1]}" \
      '$1 == a && $2 == b { print "  " $3 " includes " b "/" }' | sort -u >&2
  done
  status=1
}
game_edges=$(echo "$includes" | while read -r kind from to f _; do
  if [ "$kind" = q ] && [ "$from" != "$to" ] && is_game "$from" && is_game "$to"; then
    echo "$from $to $f"
  fi
done)
report_circle "the game folders" "$game_edges"
engine_edges=$(echo "$includes" | while read -r kind from to f _; do
  if [ "$kind" = q ] && [ "$from" != "$to" ] && [[ "$from" == engine/?* ]] &&
    [[ "$to" == engine/?* ]]; then
    echo "$from $to $f"
  fi
done)
report_circle "the engine's modules" "$engine_edges"

# The table runs one way: a circle in it would allow one among the modules.
table_cycle=$(for m in "${!may_use[@]}"; do
  for u in ${may_use[$m]}; do echo "$m $u"; done
done | sort -u | find_cycle)
if [ -n "$table_cycle" ]; then
  echo "check_layers: the table of what each engine module may use has a circle: $table_cycle" >&2
  status=1
fi
for m in "${!may_use[@]}"; do
  for u in ${may_use[$m]}; do
    [ -n "${may_use[$u]+set}" ] && continue
    echo "check_layers: the table lets $m use $u, which is no engine module" >&2
    status=1
  done
done

# Each module's header says what it may use, as the table does. Declarations: "FILE NAME LIST".
engine_files=$(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' |
  while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done | grep '^src/engine/' || true)
decls=$(echo "$engine_files" | { grep '\.h$' || true; } | while IFS= read -r f; do
  awk -v file="$f" '
    function flush(   t, list) {
      t = text
      while (gsub(/\([^()]*\)/, "", t)) {}
      sub(/^.*: may use[ \t]*/, "", t)
      sub(/[;.].*$/, "", t)
      gsub(/ and /, ",", t)
      gsub(/[ \t]*,[ \t]*/, ",", t)
      sub(/^[ \t]+/, "", t); sub(/[ \t]+$/, "", t)
      if (t == "no other engine module") t = ""
      gsub(/,/, " ", t)
      print file, name, "[" t "]"
      text = ""; name = ""
    }
    /^[ \t]*\/\/ Module [a-z_0-9]+[^:]*: may use/ {
      if (name != "") flush()
      name = $0; sub(/^[ \t]*\/\/ Module /, "", name); sub(/[^a-z_0-9].*$/, "", name)
      text = $0; sub(/^[ \t]*\/\//, "", text)
      next
    }
    name != "" && /^[ \t]*\/\/./ { line = $0; sub(/^[ \t]*\/\//, "", line); text = text line; next }
    name != "" { flush() }
    END { if (name != "") flush() }' "$f"
done)
declare -A declared=()
while read -r f name list; do
  [ -n "$f" ] || continue
  list=${list#[}
  list=${list%]}
  folder=${f#src/engine/}
  folder=${folder%%/*}
  if [ "$folder" != "$name" ]; then
    echo "check_layers: $f says what module $name may use, but sits in engine/$folder" >&2
    status=1
    continue
  fi
  if [ -z "${may_use[$name]+set}" ]; then
    echo "check_layers: $f: $name is no engine module of the table in tools/check_layers.sh" >&2
    status=1
    continue
  fi
  if [ -n "${declared[$name]+set}" ]; then
    echo "check_layers: $f: module $name says what it may use in two headers (${declared[$name]})" >&2
    status=1
    continue
  fi
  declared[$name]=$f
  said=$(echo $list | tr ' ' '\n' | sort | tr '\n' ' ')
  table=$(echo ${may_use[$name]} | tr ' ' '\n' | sort | tr '\n' ' ')
  if [ "$said" != "$table" ]; then
    echo "check_layers: $f: module $name says it may use '${list:-no other engine module}'; the table says '${may_use[$name]:-no other engine module}'" >&2
    status=1
  fi
done <<<"$decls"
for folder in $(echo "$engine_files" | awk -F/ 'NF > 3 { print $3 }' | sort -u); do
  if [ -z "${may_use[$folder]+set}" ]; then
    echo "check_layers: src/engine/$folder/ is no engine module of the table in tools/check_layers.sh" >&2
    status=1
  elif [ -z "${declared[$folder]+set}" ]; then
    echo "check_layers: module $folder has no header saying what it may use (\"// Module $folder: may use ...\")" >&2
    status=1
  fi
done

# Third-party headers in their modules.
stray_sdl=""
while read -r kind from hdr f; do
  [ "$kind" = a ] || continue
  case "$hdr" in
    sqlite3.h)
      [ "$from" = engine/storage ] && continue
      echo "check_layers: $f includes <$hdr>; SQLite belongs to engine/storage" >&2
      status=1
      ;;
    box2d/* | Box2D/*)
      [ "$from" = engine/physics ] && continue
      echo "check_layers: $f includes <$hdr>; Box2D belongs to engine/physics" >&2
      status=1
      ;;
    emscripten.h | emscripten/*)
      [ "$from" = platform/web ] || [ "$f" = src/app/web_main.cpp ] && continue
      echo "check_layers: $f includes <$hdr>; emscripten belongs to platform/web" >&2
      status=1
      ;;
    SDL*.h | SDL2/SDL*.h)
      [[ "$from" == platform/* ]] && continue
      if [ "$from" = engine/render ]; then
        case "$f" in *.cpp | *_internal.h) continue ;; esac
      fi
      stray_sdl="$stray_sdl $f"
      ;;
  esac
done <<<"$includes"
# Files that name SDL in their code (comments aside), by a type or an include.
sdl_named=$(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' |
  while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done |
  xargs -r awk '{ sub(/\/\/.*/, "") } /SDL_[A-Za-z]|<SDL[^>]*>/ { print FILENAME; nextfile }')
sdl_list=" $(echo $sdl_named) "
for f in $sdl_named; do
  case "$f" in src/platform/* | src/engine/render/*) ;; *) stray_sdl="$stray_sdl $f" ;; esac
done
while read -r kind from to f p; do
  [ "$kind" = q ] || continue
  case "$p" in src/engine/render/*.h) ;; *) continue ;; esac
  [[ "$sdl_list" == *" $p "* ]] || continue
  case "$f" in src/engine/render/*.cpp | src/platform/*) continue ;; esac
  [[ "$sdl_list" == *" $f "* ]] && continue
  echo "check_layers: $f includes $p, which names SDL's types: only the drawing files may" >&2
  status=1
done <<<"$includes"
if [ -n "$stray_sdl" ]; then
  stray_sdl=$(echo "$stray_sdl" | tr ' ' '\n' | sort -u | tr '\n' ' ')
  where="src/platform/ and the renderer's drawing (engine/render sources)"
  if [ "$sdl_mode" = warn ]; then
    echo "check_layers: warning (HERORUN_LAYERS_SDL=warn): SDL used outside $where:$stray_sdl" >&2
  else
    echo "check_layers: SDL used outside $where:$stray_sdl" >&2
    status=1
  fi
fi
exit $status
