#!/usr/bin/env bash
# The browser build's tests in Debian's chromium, part of ./test: builds the web version
# (incremental) and runs web/tests with node's test runner. Skipped, saying why, only when the
# web tools cannot be installed on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
why=$(tools/web_setup.sh 2>&1 >/dev/null) || status=$?
if [ "$status" -eq 3 ]; then
  echo "web tests skipped: the browser toolchain cannot be installed here (${why##*$'\n'})"
  exit 0
elif [ "$status" -ne 0 ]; then
  echo "$why" >&2
  exit "$status"
fi
site=$(tools/web_build.sh)
cd web
HERORUN_NATIVE="${HERORUN_NATIVE:-$PWD/../build/herorun}" HERORUN_SITE="$site" node --test --test-concurrency=2 --test-reporter=tap tests/*.test.mjs
