#!/usr/bin/env bash
# Histogram of a --frame-times file: work per drawn frame in 1 ms buckets up to 17 ms, then
# 17-33 and over 33; the median, 99th percentile, maximum and the frames over 16 ms (the 20
# longest named as frame(ms)). COLUMN 3 (default) is the work per frame in wall time, 6 the
# processor time of the game's thread in the frame; A+B adds two columns (3+7: the work and the
# art made ahead after the frame, the whole pass).
#   tools/frame_histogram.sh FILE [COLUMN]
set -euo pipefail
f=${1:?usage: frame_histogram.sh FILE [COLUMN]}
c=${2:-3}
grep -v '^#' "$f" | awk -v c="$c" '
  { k = split(c, cols, "+"); x = 0; for (i = 1; i <= k; i++) x += $(cols[i]); print x, $1 }' |
  sort -g -k1,1 | awk '
  { n++; v[n] = $1; b = int($1); if (b > 16) b = ($1 < 33 ? 17 : 18); h[b]++
    if ($1 > 16) { over++; top[over % 20] = $2 "(" $1 ")" } }
  function bar(c,   s, k) { s = ""; for (k = 0; k < 60 * c / n; k++) s = s "#"; return s }
  END {
    if (n == 0) { print "no frames"; exit 1 }
    for (i = 0; i <= 18; i++) {
      label = (i <= 16) ? sprintf("%2d-%2d ms", i, i + 1) : (i == 17 ? "17-33 ms" : "  >33 ms")
      printf "%s %7d %s\n", label, h[i] + 0, bar(h[i] + 0)
    }
    printf "frames %d  p50 %.2f ms  p99 %.2f ms  max %.2f ms  over 16 ms: %d\n",
           n, v[int((n - 1) * 0.5) + 1], v[int((n - 1) * 0.99) + 1], v[n], over + 0
    if (over > 0) {
      list = ""
      for (i = over; i > over - 20 && i > 0; i--) list = list " " top[i % 20]
      print "longest:" list
    }
  }'
