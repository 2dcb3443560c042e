#!/usr/bin/env bash
# The browser build's fonts: Debian's DejaVu Sans, cut down to Latin-1 and common punctuation
# (all the game writes) when fonttools is there, else copied whole.
set -euo pipefail
out=$1
src=/usr/share/fonts/truetype/dejavu
mkdir -p "$out"
for f in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
  if command -v pyftsubset >/dev/null; then
    pyftsubset "$src/$f" --output-file="$out/$f" \
      --unicodes="U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201D,U+2022,U+2026,U+20AC" \
      --layout-features='kern' --no-hinting --desubroutinize
  else
    cp "$src/$f" "$out/$f"
  fi
done
