#!/usr/bin/env bash
# Builds HUVA in Release and times it on generated dot files of 10 thousand,
# 100 thousand and 1 million dots, with the default options and with /v, /x
# and /s, stdout sent to a file. For every run it prints dots per second,
# scene megabytes per second, peak resident memory and the ratio to an I/O
# floor measured in the same run: reading the dot file as often as HUVA reads
# it plus writing a file of the scene's size. Then it checks the targets.
#
#   bench/run.sh            (environment: BUILD, WORK, SIZES, REPEAT)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/bench-data}
SIZES=${SIZES:-"10000 100000 1000000"}
REPEAT=${REPEAT:-3}          # each time is the best of this many runs
MEMORY_CHECK_DOTS=200000
INPUT_PASSES=5               # two measurements, the validation, the first pass, the walk
OPTION_SETS=("" "/v" "/x" "/s")

[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" -j2 --target huva >/dev/null
HUVA=$BUILD/huva
mkdir -p "$WORK"

now() { date +%s%N; }

# Seconds, with three decimals, from two nanosecond stamps.
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }

dot_file() {
  local file=$WORK/dots_$1.huv
  [ -s "$file" ] || python3 "$ROOT/bench/make_dots.py" "$1" "$file"
  echo "$file"
}

# Runs HUVA once on $1 with options $2; sets RUN_SECONDS (wall clock),
# RUN_CPU_SECONDS (user and system) and RUN_RSS_KB.
run_huva() {
  local input=$1 opts=$2 start end
  rm -f "$WORK/scene.out" "$WORK/stdout.out"
  start=$(now)
  # shellcheck disable=SC2086
  /usr/bin/time -v -o "$WORK/time.txt" "$HUVA" /i "$input" /o "$WORK/scene.out" $opts \
    >"$WORK/stdout.out"
  end=$(now)
  RUN_SECONDS=$(seconds "$start" "$end")
  RUN_RSS_KB=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$WORK/time.txt")
  RUN_CPU_SECONDS=$(awk -F: '/(User|System) time/ { t += $2 } END { printf "%.3f", t }' "$WORK/time.txt")
}

# The I/O floor for input $1 and a scene of $2 bytes; sets FLOOR_SECONDS.
run_floor() {
  local input=$1 bytes=$2 start end i
  rm -f "$WORK/floor.out"
  start=$(now)
  for ((i = 0; i < INPUT_PASSES; i++)); do cat "$input" >/dev/null; done
  dd if=/dev/zero of="$WORK/floor.out" bs=1M count="$bytes" iflag=count_bytes status=none
  end=$(now)
  FLOOR_SECONDS=$(seconds "$start" "$end")
}

declare -A SECONDS_OF RSS_OF RATIO_OF

echo "HUVA benchmark, $(nproc) cores reported, $(date -u '+%Y-%m-%d %H:%M UTC'), best of $REPEAT"
printf '%-9s %-8s %9s %9s %12s %11s %10s %9s %8s\n' dots options seconds "cpu s" dots/s "scene MB/s" \
  "RSS MiB" "floor s" "x floor"
for dots in $SIZES; do
  input=$(dot_file "$dots")
  for opts in "${OPTION_SETS[@]}"; do
    best=999999 cpu=999999 floor=999999 rss=0
    for ((r = 0; r < REPEAT; r++)); do
      run_huva "$input" "$opts"
      best=$(smaller "$RUN_SECONDS" "$best")
      cpu=$(smaller "$RUN_CPU_SECONDS" "$cpu")
      rss=$RUN_RSS_KB
      scene_bytes=$(stat -c %s "$WORK/scene.out")
      run_floor "$input" "$scene_bytes"
      floor=$(smaller "$FLOOR_SECONDS" "$floor")
    done
    label=${opts:-default}
    SECONDS_OF[$dots$label]=$best
    RSS_OF[$dots$label]=$rss
    RATIO_OF[$dots$label]=$(awk -v a="$best" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
    awk -v d="$dots" -v o="$label" -v s="$best" -v c="$cpu" -v b="$scene_bytes" -v m="$rss" \
      -v f="$floor" -v x="${RATIO_OF[$dots$label]}" 'BEGIN {
        printf "%-9d %-8s %9.3f %9.3f %12.0f %11.1f %10.2f %9.3f %8s\n",
               d, o, s, c, d / s, b / s / 1e6, m / 1024, f, x }'
  done
done

# Peak memory must not grow with the file.
input=$(dot_file "$MEMORY_CHECK_DOTS")
run_huva "$input" ""
memory_check_rss=$RUN_RSS_KB
base_rss=${RSS_OF[10000default]:-}

echo
echo "Targets (1 million dots, default options):"
verdict() { awk -v v="$2" -v lim="$3" -v op="$4" 'BEGIN {
  ok = (op == ">=") ? v >= lim : v <= lim; printf "  %-44s %12s   %s\n", ARGV[1], v, ok ? "met" : "MISSED" }' "$1"; }
if [ -n "${SECONDS_OF[1000000default]:-}" ]; then
  t1m=${SECONDS_OF[1000000default]}
  verdict "dots per second (>= 1000000)" "$(awk -v t="$t1m" 'BEGIN { printf "%.0f", 1e6 / t }')" 1000000 ">="
  verdict "times the I/O floor (<= 4)" "${RATIO_OF[1000000default]}" 4 "<="
  verdict "peak RSS MiB (<= 8)" "$(awk -v k="${RSS_OF[1000000default]}" 'BEGIN { printf "%.2f", k / 1024 }')" 8 "<="
  if [ -n "$base_rss" ]; then
    verdict "RSS MiB above 10k dots (<= 1)" \
      "$(awk -v a="${RSS_OF[1000000default]}" -v b="$base_rss" 'BEGIN { printf "%.2f", (a - b) / 1024 }')" 1 "<="
  fi
  if [ -n "${SECONDS_OF[100000default]:-}" ]; then
    verdict "time of 1M / time of 100k (<= 12)" \
      "$(awk -v a="$t1m" -v b="${SECONDS_OF[100000default]}" 'BEGIN { printf "%.2f", a / b }')" 12 "<="
  fi
fi
if [ -n "$base_rss" ]; then
  verdict "RSS MiB, 200k dots above 10k dots (<= 1)" \
    "$(awk -v a="$memory_check_rss" -v b="$base_rss" 'BEGIN { printf "%.2f", (a - b) / 1024 }')" 1 "<="
fi
rm -f "$WORK/scene.out" "$WORK/stdout.out" "$WORK/floor.out" "$WORK/time.txt"
