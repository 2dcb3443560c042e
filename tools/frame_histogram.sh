#!/usr/bin/env bash
# Histogram of a --frame-times file: work per frame in 1 ms buckets up to 17 ms, then 17-33 and
# over 33; the median, 99th percentile, maximum and the frames over 16 ms (the first 20 named
# as frame(ms)).
#   tools/frame_histogram.sh FILE
set -euo pipefail
f=${1:?usage: frame_histogram.sh FILE}
grep -v '^#' "$f" | sort -g -k2,2 | awk '
  { n++; v[n] = $2; b = int($2); if (b > 16) b = ($2 < 33 ? 17 : 18); h[b]++
    if ($2 > 16) { over++; if (over <= 20) list = list " " $1 "(" $2 ")" } }
  function bar(c,   s, k) { s = ""; for (k = 0; k < 60 * c / n; k++) s = s "#"; return s }
  END {
    if (n == 0) { print "no frames"; exit 1 }
    for (i = 0; i <= 18; i++) {
      label = (i <= 16) ? sprintf("%2d-%2d ms", i, i + 1) : (i == 17 ? "17-33 ms" : "  >33 ms")
      printf "%s %7d %s\n", label, h[i] + 0, bar(h[i] + 0)
    }
    printf "frames %d  p50 %.2f ms  p99 %.2f ms  max %.2f ms  over 16 ms: %d\n",
           n, v[int((n - 1) * 0.5) + 1], v[int((n - 1) * 0.99) + 1], v[n], over + 0
    if (over > 0) print "longest:" list
  }'
