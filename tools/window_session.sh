#!/usr/bin/env bash
# Plays a window session with --autoplay under a virtual display (Xvfb) and prints a histogram of
# the work per frame (the frame less the time the display took to take it; see --frame-times).
#   tools/window_session.sh [minutes=10] [seed=1] [binary=build/herorun] [out=frame_times.txt]
# Needs Xvfb (Debian: apt-get install xvfb xauth). The art cache is warmed first by short
# headless runs of the menu and of play, as on a game that has been played before.
set -euo pipefail
minutes=${1:-10}; seed=${2:-1}; bin=${3:-build/herorun}; out=${4:-frame_times.txt}
if ! command -v xvfb-run >/dev/null; then
  echo "window_session: needs Xvfb; run: sudo apt-get install -y xvfb xauth" >&2
  exit 1
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$bin" --headless --frames 2 --data-dir "$data" >/dev/null 2>&1 || true
"$bin" --headless --scene play --frames 2 --data-dir "$data" >/dev/null 2>&1 || true
frames=$((minutes * 60 * 60))
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$bin" --autoplay --seed "$seed" --frames "$frames" --data-dir "$data" \
  --frame-times "$out" >/dev/null 2>&1
tools/frame_histogram.sh "$out"
