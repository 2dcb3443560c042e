#!/usr/bin/env bash
# Fails on mutable static state in src/: a static data member, a function-local static or a
# variable at namespace scope that is not const. What a game keeps lives in its world
# (src/state/world.h) and what an engine keeps in the engine, so that two sessions in one process
# share nothing; a new static would be shared.
#
# The few statics that are the process's own (the machine's back-end, the pointer to the running
# engine, scratch buffers, caches of what this build is) are listed with the reason in
# tools/check_statics.allowed as "path name"; anything else fails, printed as file:line.
# The scan reads declarations a line at a time, as clang-format lays them out (namespaces
# unindented); a const or constexpr one is never state.
set -euo pipefail
cd "$(dirname "$0")/.."
allowed=tools/check_statics.allowed
found=$(git ls-files --cached --others --exclude-standard 'src/*.cpp' 'src/*.h' |
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    awk -v file="$f" '
      function report(head,   name) {
        name = head
        sub(/\[[^]]*\][[:space:]]*$/, "", name)
        sub(/[[:space:]]+$/, "", name)
        sub(/.*[^A-Za-z_0-9:]/, "", name)
        sub(/.*::/, "", name)
        print file " " name " " FNR ": " $0
      }
      # std::function<void()> is a type, not a function: drop template arguments first.
      function untemplate() { while (gsub(/<[^<>]*>/, "", head)) {} }
      /^[[:space:]]*\/\// { next }
      { line = $0; sub(/[[:space:]]*\/\/.*$/, "", line) }
      line ~ /(^|[^A-Za-z_0-9])(const|constexpr|consteval|constinit)([^A-Za-z_0-9]|$)/ { next }
      line ~ /(^|[^A-Za-z_0-9])(operator|static_assert)([^A-Za-z_0-9]|$)/ { next }
      # a static data member, or a static inside a function (a thread_local one is state too, of
      # each thread)
      line ~ /^[[:space:]]*(static|thread_local)[[:space:]]/ && line ~ /[=;{]/ {
        head = line; sub(/[=;{].*/, "", head); untemplate()
        if (head !~ /\(/) report(head)
        next
      }
      # a variable at namespace scope, or the definition of a static member
      line ~ /^[A-Za-z_]/ && line ~ /;[[:space:]]*$/ &&
      line !~ /^(return|using|typedef|class|struct|union|enum|extern|friend|namespace|template|public|private|protected|case|default|goto|break|continue|delete|throw|if|else|for|while|do|switch)([^A-Za-z_0-9]|$)/ {
        head = line; sub(/[=;{].*/, "", head); untemplate()
        if (head !~ /\(/ && head ~ /[A-Za-z_0-9>*&][[:space:]*&]+[A-Za-z_][A-Za-z_0-9:]*(\[[^]]*\])?[[:space:]]*$/)
          report(head)
      }
    ' "$f"
  done)
status=0
while read -r file name rest; do
  [ -n "$file" ] || continue
  if [ -f "$allowed" ] && grep -qE "^$file $name( |$)" "$allowed"; then continue; fi
  echo "check_statics: mutable static state at $file:${rest}" >&2
  status=1
done <<<"$found"
if [ "$status" -ne 0 ]; then
  echo "check_statics: keep it in the game's world (src/state/world.h) or the engine instead;" \
    "a static of the process itself goes in $allowed with the reason" >&2
fi
exit $status
