#!/usr/bin/env bash
# Peak memory of a conversion does not grow with the dot file: converts
# 2,000 and 200,000 dots (with strands, tapers and a closing connection) and
# compares the peak resident sizes. Needs GNU time (apt-get install time).
#   bench/constant_memory.sh [HUVA_BINARY]     default build/huva
set -euo pipefail
huva="$(realpath "${1:-build/huva}")"
allowed_growth_kb=1024
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_dots() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) {
      if (i % 1000 == 999) print ""
      printf "%.3f %.3f %.3f %.2f\n", i * 0.5, (i % 7) * 0.25, (i % 11) * 0.125, 1 + (i % 3) * 0.25
    }
  }' > "$2"
}

peak_kb() {
  /usr/bin/time -f '%M' -o "$work/peak" "$huva" /^ /c /i "$1" /o "$work/scene.pov" > /dev/null
  cat "$work/peak"
}

make_dots 2000 "$work/small.huv"
make_dots 200000 "$work/large.huv"
small=$(peak_kb "$work/small.huv")
large=$(peak_kb "$work/large.huv")
echo "peak memory: 2,000 dots ${small} KB, 200,000 dots ${large} KB"
if [ "$large" -gt $((small + allowed_growth_kb)) ]; then
  echo "memory grows with the dot file"
  exit 1
fi
