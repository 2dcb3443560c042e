#!/usr/bin/env bash
# The browser build's tests in Debian's chromium, part of ./test: builds the web version
# (incremental) and runs web/tests with node's test runner. When the web tools cannot be
# installed on this machine the suite is skipped, saying why in one line; under CI=true that
# fails instead, so a runner that lost its browser can't pass without a single browser test.
set -euo pipefail
cd "$(dirname "$0")/.."
# web-setup's progress goes by as it happens (its library build takes minutes); its last line
# is the reason when it cannot go on.
said=$(mktemp)
trap 'rm -f "$said"' EXIT
status=0
tools/web_setup.sh 2>&1 >/dev/null | tee "$said" >&2 || status=${PIPESTATUS[0]}
if [ "$status" -eq 3 ]; then
  why=$(tail -1 "$said")
  if [ "${CI:-}" = true ]; then
    echo "web tests FAILED: the browser toolchain cannot be installed here, and CI runs them (${why})" >&2
    exit 1
  fi
  echo "web tests skipped: the browser toolchain cannot be installed here (${why})"
  exit 0
elif [ "$status" -ne 0 ]; then
  exit "$status"
fi
site=$(tools/web_build.sh)
cd web
# Node 18 (Debian 12's) has no --test-concurrency; it runs the files side by side anyway.
concurrency=()
node --test-concurrency=2 -e '' 2>/dev/null && concurrency=(--test-concurrency=2)
HERORUN_NATIVE="${HERORUN_NATIVE:-$PWD/../build/herorun}" HERORUN_SITE="$site" \
  node --test "${concurrency[@]}" --test-reporter=tap tests/*.test.mjs
