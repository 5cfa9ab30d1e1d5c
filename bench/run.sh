#!/usr/bin/env bash
# Builds HUVA in Release and times it on generated dot files of 10 thousand,
# 100 thousand and 1 million dots, with the default options and with /u, /w,
# /v, /x and /s, each on one thread and on the default number, stdout sent to
# a file. For every configuration it prints the median of REPEAT interleaved
# runs: dots per second, scene megabytes per second, peak resident memory and
# the ratio to an I/O floor measured beside each run: reading the dot file as
# often as HUVA reads it plus writing a file of the scene's size. Then the
# peak memory of 10 thousand to 10 million dots, and the targets.
#
#   bench/run.sh   (environment: BUILD, WORK, SIZES, REPEAT, THREAD_SETS, MEMORY_CHECK_SIZES)
#   taskset -c 0,1 bench/run.sh      a 2-core machine
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/bench-data}
SIZES=${SIZES:-"10000 100000 1000000"}
REPEAT=${REPEAT:-5}          # each figure is the median of this many interleaved runs
THREAD_SETS=${THREAD_SETS:-"1 default"}   # --threads values; default: the usable cores, at most 8
MEMORY_CHECK_SIZES=${MEMORY_CHECK_SIZES:-"10000 1000000 10000000"}
INPUT_PASSES=2               # the validation (which also measures and outlines), the walk
OPTION_SETS=("" "/u" "/w" "/v" "/x" "/s")

[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

. "$ROOT/bench/release_build.sh"
release_build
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

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "HUVA benchmark, $(nproc) cores reported, load average $(cut -d' ' -f1-3 /proc/loadavg)," \
  "$(date -u '+%Y-%m-%d %H:%M UTC'), median of $REPEAT interleaved runs"
printf '%-9s %-8s %-7s %9s %9s %12s %11s %10s %9s %8s\n' dots options threads seconds "cpu s" \
  dots/s "scene MB/s" "RSS MiB" "floor s" "x floor"
for dots in $SIZES; do
  input=$(dot_file "$dots")
  declare -A TIMES=() CPUS=() FLOORS=() RSSES=() BYTES=()
  # Interleaved: every configuration once, each beside its own floor, then
  # again, so that a change of the machine's load touches all of them alike.
  for ((r = 0; r < REPEAT; r++)); do
    for opts in "${OPTION_SETS[@]}"; do
      for threads in $THREAD_SETS; do
        key="$opts|$threads"
        thread_option=""
        [ "$threads" = default ] || thread_option="--threads $threads"
        run_huva "$input" "$thread_option $opts"
        TIMES[$key]+=" $RUN_SECONDS"
        CPUS[$key]+=" $RUN_CPU_SECONDS"
        RSSES[$key]+=" $RUN_RSS_KB"
        BYTES[$key]=$(stat -c %s "$WORK/scene.out")
        run_floor "$input" "${BYTES[$key]}"
        FLOORS[$key]+=" $FLOOR_SECONDS"
      done
    done
  done
  for opts in "${OPTION_SETS[@]}"; do
    for threads in $THREAD_SETS; do
      key="$opts|$threads"
      best=$(echo "${TIMES[$key]}" | median)
      cpu=$(echo "${CPUS[$key]}" | median)
      floor=$(echo "${FLOORS[$key]}" | median)
      rss=$(echo "${RSSES[$key]}" | tr ' ' '\n' | sort -n | tail -1)
      label=${opts:-default}
      SECONDS_OF[$dots$label$threads]=$best
      RSS_OF[$dots$label$threads]=$rss
      RATIO_OF[$dots$label$threads]=$(awk -v a="$best" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
      awk -v d="$dots" -v o="$label" -v t="$threads" -v s="$best" -v c="$cpu" -v b="${BYTES[$key]}" \
        -v m="$rss" -v f="$floor" -v x="${RATIO_OF[$dots$label$threads]}" 'BEGIN {
          printf "%-9d %-8s %-7s %9.3f %9.3f %12.0f %11.1f %10.2f %9.3f %8s\n",
                 d, o, t, s, c, d / s, b / s / 1e6, m / 1024, f, x }'
    done
  done
  unset TIMES CPUS FLOORS RSSES BYTES
done

# Peak memory must not grow with the file, on any number of threads: the
# scenes go to /dev/null, so that 10 million dots need no 7 GB of disk.
echo
echo "Peak memory (scene to /dev/null):"
declare -A PEAK_OF
for threads in $THREAD_SETS; do
  line="  threads $(printf '%-8s' "$threads")"
  for dots in $MEMORY_CHECK_SIZES; do
    input=$(dot_file "$dots")
    thread_option=""
    [ "$threads" = default ] || thread_option="--threads $threads"
    # shellcheck disable=SC2086
    /usr/bin/time -v -o "$WORK/time.txt" "$HUVA" /i "$input" /o /dev/null $thread_option >/dev/null
    PEAK_OF[$dots$threads]=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$WORK/time.txt")
    line+=$(awk -v d="$dots" -v k="${PEAK_OF[$dots$threads]}" 'BEGIN { printf "  %9d dots %6.2f MiB", d, k / 1024 }')
  done
  echo "$line"
done

echo
echo "Targets (1 million dots):"
verdict() { awk -v v="$2" -v lim="$3" -v op="$4" 'BEGIN {
  ok = (op == ">=") ? v >= lim : v <= lim; printf "  %-52s %10s   %s\n", ARGV[1], v, ok ? "met" : "MISSED" }' "$1"; }
for label in default /u /w; do
  for threads in $THREAD_SETS; do
    [ -n "${RATIO_OF[1000000$label$threads]:-}" ] || continue
    verdict "$label, threads $threads: times the I/O floor (<= 1.3)" "${RATIO_OF[1000000$label$threads]}" 1.3 "<="
  done
done
for threads in $THREAD_SETS; do
  most=0
  for dots in $MEMORY_CHECK_SIZES; do
    most=$(awk -v a="$most" -v b="${PEAK_OF[$dots$threads]}" 'BEGIN { print (b > a) ? b : a }')
  done
  verdict "threads $threads: peak RSS MiB, every size (<= 32)" "$(awk -v k="$most" 'BEGIN { printf "%.2f", k / 1024 }')" 32 "<="
  first=${MEMORY_CHECK_SIZES%% *}
  last=${MEMORY_CHECK_SIZES##* }
  verdict "threads $threads: RSS MiB, $last dots above $first (<= 1)" \
    "$(awk -v a="${PEAK_OF[$last$threads]}" -v b="${PEAK_OF[$first$threads]}" 'BEGIN { printf "%.2f", (a - b) / 1024 }')" 1 "<="
done
rm -f "$WORK/scene.out" "$WORK/stdout.out" "$WORK/floor.out" "$WORK/time.txt"
