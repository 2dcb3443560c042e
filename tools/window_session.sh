#!/usr/bin/env bash
# Plays a window session with --autoplay under a virtual display (Xvfb) and prints a histogram of
# the work per frame (the frame less the time the display took to take it; see --frame-times).
#   tools/window_session.sh [minutes=10] [seed=1] [binary=build/herorun] [out=frame_times.txt]
# Needs Xvfb (Debian: apt-get install xvfb xauth). The art cache is warmed first by short
# headless runs of the menu and of play, as on a game that has been played before.
# REALTIME=1 runs the game (not the display) at real-time priority (chrt -f 50; needs root), so
# other programs on a shared machine do not take its core in the middle of a frame. Prints the
# histogram of the wall time of the work per frame, then that of the game thread's processor time,
# then the wall time of the whole pass (the frame and the art made ahead after it).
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
rt=()
if [ "${REALTIME:-0}" = 1 ]; then rt=(chrt -f 50); fi
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" \
  "${rt[@]}" "$bin" --autoplay --seed "$seed" --frames "$frames" --data-dir "$data" \
  --frame-times "$out" >/dev/null 2>&1
echo "work per frame, wall time:"
tools/frame_histogram.sh "$out" 3
echo "work per frame, processor time of the game's thread:"
tools/frame_histogram.sh "$out" 6
echo "work per pass, wall time, with the art made ahead after the frame:"
tools/frame_histogram.sh "$out" 3+7
