#!/usr/bin/env bash
# Times the converted inputs: a generated SWC tree of 1 million samples
# (make_swc.py) and the largest PDB file of Debian's pymol-data (1tii.pdb)
# with its mmCIF form written by gemmi, each converted to the default form
# and to /u, stdout sent to a file. Prints wall-clock seconds (best of
# REPEAT), samples or atoms per second, and peak resident memory; then checks
# the SWC target of 500,000 samples a second for the whole conversion.
#
#   bench/inputs.sh            (environment: BUILD, WORK, SAMPLES, REPEAT)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/bench-data}
SAMPLES=${SAMPLES:-1000000}
REPEAT=${REPEAT:-3}
TARGET_SAMPLES_PER_SECOND=500000
PDB=${PDB:-/usr/share/pymol/data/demo/1tii.pdb}

[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
[ -f "$PDB" ] || { echo "bench: $PDB is missing (apt-get install pymol-data)" >&2; exit 1; }

. "$ROOT/bench/release_build.sh"
release_build
HUVA=$BUILD/huva
mkdir -p "$WORK"

SWC=$WORK/tree_$SAMPLES.swc
[ -s "$SWC" ] || python3 "$ROOT/bench/make_swc.py" "$SAMPLES" "$SWC"
cp "$PDB" "$WORK/protein.pdb"
(cd "$WORK" && gemmi convert protein.pdb protein.cif)

now() { date +%s%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }

# Runs HUVA on $1 with options $2, best of REPEAT; sets BEST (wall clock),
# CPU (user and system) and RSS_KB.
time_huva() {
  local input=$1 opts=$2 start end r
  BEST=999999 CPU=999999
  for ((r = 0; r < REPEAT; r++)); do
    start=$(now)
    # shellcheck disable=SC2086
    /usr/bin/time -v -o "$WORK/time.txt" "$HUVA" /i "$input" /o "$WORK/scene.out" $opts /^ \
      >"$WORK/stdout.out"
    end=$(now)
    BEST=$(smaller "$(seconds "$start" "$end")" "$BEST")
    CPU=$(smaller "$(awk -F: '/(User|System) time/ { t += $2 } END { printf "%.3f", t }' \
      "$WORK/time.txt")" "$CPU")
  done
  RSS_KB=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$WORK/time.txt")
}

echo "HUVA converted inputs, $(nproc) cores reported, $(date -u '+%Y-%m-%d %H:%M UTC'), best of $REPEAT"
printf '%-22s %-8s %10s %9s %9s %12s %9s\n' input options items seconds "cpu s" items/s "RSS MiB"
atoms=$(awk -f "$ROOT/tests/program/calpha_trace.awk" "$PDB" | grep -c .)
swc_rate=0
# For comparison, a dot file of as many dots as the tree gives (sections
# start with their parent's dot), under /m: what the passes after the
# reading take anyway.
tree_dots=$("$HUVA" /i "$SWC" /o "$WORK/scene.out" /^ | awk '/ samples: / { print $3 }')
DOTS=$WORK/dots_$tree_dots.huv
[ -s "$DOTS" ] || python3 "$ROOT/bench/make_dots.py" "$tree_dots" "$DOTS"
for entry in "$SWC:$SAMPLES" "$DOTS:$tree_dots" "$WORK/protein.pdb:$atoms" "$WORK/protein.cif:$atoms"; do
  input=${entry%%:*} items=${entry##*:}
  for opts in "" "/u"; do
    [ "$input" = "$DOTS" ] && opts="$opts /m"
    time_huva "$input" "$opts"
    rate=$(awk -v n="$items" -v s="$BEST" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')
    printf '%-22s %-8s %10s %9s %9s %12s %9.1f\n' "$(basename "$input")" "${opts:-default}" \
      "$items" "$BEST" "$CPU" "$rate" "$(awk -v k="$RSS_KB" 'BEGIN { print k / 1024 }')"
    if [ "$input" = "$SWC" ] && [ -z "$opts" ]; then swc_rate=$rate; fi
  done
done

if [ "$SAMPLES" -eq 1000000 ]; then
  if [ "$swc_rate" -ge "$TARGET_SAMPLES_PER_SECOND" ]; then
    echo "target met: $swc_rate samples/s >= $TARGET_SAMPLES_PER_SECOND (1 million samples, default form)"
  else
    echo "target MISSED: $swc_rate samples/s < $TARGET_SAMPLES_PER_SECOND (1 million samples, default form)"
    exit 1
  fi
fi
