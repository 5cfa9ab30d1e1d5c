#!/usr/bin/env bash
# What POV-Ray 3.7 needs to read HUVA's /u form: converts the benchmark's
# helices of 10 thousand and 100 thousand dots with /u and with /u /sc (which
# keeps a texture on every object), renders each at 320x240 without
# antialiasing or display, and prints POV-Ray's parse time (from its own
# statistics) and its peak resident memory (from GNU time). Every figure is
# the best of REPEAT runs.
#
#   bench/povray_memory.sh      (environment: BUILD, WORK, SIZES, REPEAT, HUVA, OPTION_SETS)
#
# HUVA names a binary to measure instead of the Release build of this tree;
# OPTION_SETS is a list separated by commas ("/u,/u /sc" by default).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/bench-data}
SIZES=${SIZES:-"10000 100000"}
REPEAT=${REPEAT:-3}
IFS=, read -r -a OPTION_SETS <<<"${OPTION_SETS:-/u,/u /sc}"

[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
command -v povray >/dev/null || { echo "bench: povray is missing (apt-get install povray)" >&2; exit 1; }

if [ -z "${HUVA:-}" ]; then
  . "$ROOT/bench/release_build.sh"
  release_build
  HUVA=$BUILD/huva
fi
mkdir -p "$WORK"

dot_file() {
  local file=$WORK/dots_$1.huv
  [ -s "$file" ] || python3 "$ROOT/bench/make_dots.py" "$1" "$file"
  echo "$file"
}

# The same view of every model: the helices stand within 40 units of the origin.
cat >"$WORK/povray_scene.pov" <<'EOF'
#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <60, 80, -160> look_at <0, 0, 0> right x * image_width / image_height }
light_source { <-100, 200, -150> color rgb 1 }
background { color rgb 0.9 }
#include "povray_model.inc"
object { YourThing }
EOF

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }

# Renders the scene once; sets PARSE_SECONDS and PEAK_KB.
render_once() {
  (cd "$WORK" && /usr/bin/time -v -o time.txt povray +Ipovray_scene.pov +Opovray_picture.png \
    +W320 +H240 -A -D >povray.txt 2>&1) || { cat "$WORK/povray.txt" >&2; exit 1; }
  PARSE_SECONDS=$(sed -n 's/.*Parse Time:.*(\([0-9.]*\) seconds).*/\1/p' "$WORK/povray.txt")
  PEAK_KB=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$WORK/time.txt")
}

echo "POV-Ray $(povray --version 2>&1 | sed -n 's/^POV-Ray \([0-9].*\)/\1/p'), $(date -u '+%Y-%m-%d %H:%M UTC'), best of $REPEAT"
printf '%-9s %-10s %12s %10s %12s\n' dots options "scene MB" "parse s" "peak MiB"
for dots in $SIZES; do
  input=$(dot_file "$dots")
  for opts in "${OPTION_SETS[@]}"; do
    # shellcheck disable=SC2086
    "$HUVA" /i "$input" /o "$WORK/povray_model.inc" $opts /^ >/dev/null
    parse=999999 peak=999999999
    for ((r = 0; r < REPEAT; r++)); do
      render_once
      parse=$(smaller "$PARSE_SECONDS" "$parse")
      peak=$(smaller "$PEAK_KB" "$peak")
    done
    awk -v d="$dots" -v o="$opts" -v b="$(stat -c %s "$WORK/povray_model.inc")" -v p="$parse" \
      -v m="$peak" 'BEGIN { printf "%-9d %-10s %12.1f %10.3f %12.1f\n", d, o, b / 1e6, p, m / 1024 }'
  done
done
rm -f "$WORK/povray_model.inc" "$WORK/povray_picture.png" "$WORK/povray.txt" "$WORK/time.txt"
