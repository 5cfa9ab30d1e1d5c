#!/usr/bin/env bash
# Times the mesh forms (.glb, .ply, .stl) on generated dot files of 100
# thousand and 1 million dots at the fineness /r 6 and at the default 24,
# beside the I/O floor of the same run, then checks that peak memory does not
# grow with the number of dots (10,000 against 200,000 dots at /r 6, in
# strands of 5,000).
#
#   bench/mesh.sh            (environment: BUILD, WORK, SIZES, FINENESSES, REPEAT, THREADS)
#
# THREADS, when set, is passed as --threads (by default the usable cores, at
# most 8).
#
# A run whose file would not fit the disk comfortably (SINK_ABOVE bytes, 6 GB
# by default) writes through a symbolic link named like the mesh that points
# to /dev/null; its floor then writes to /dev/null too, and the row says
# "null".
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
WORK=${WORK:-$BUILD/bench-data}
SIZES=${SIZES:-"100000 1000000"}
FINENESSES=${FINENESSES:-"6 24"}
REPEAT=${REPEAT:-3}
THREADS=${THREADS:-}
SINK_ABOVE=${SINK_ABOVE:-6000000000}
INPUT_PASSES=3   # the validation (which also measures and outlines), the measuring pass, the walk
FORMS=(glb ply stl)

[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

. "$ROOT/bench/release_build.sh"
release_build
HUVA=$BUILD/huva
mkdir -p "$WORK"

now() { date +%s%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }

# A dot file of $1 dots in strands of $2 dots (the benchmark's helices).
dot_file() {
  local file=$WORK/mesh_dots_$1_$2.huv
  [ -s "$file" ] || python3 "$ROOT/bench/make_dots.py" "$1" "$file" --strands $(( ($1 + $2 - 1) / $2 ))
  echo "$file"
}

run_huva() {  # input, fineness, output name
  local start end
  start=$(now)
  /usr/bin/time -v -o "$WORK/time.txt" "$HUVA" /^ ${THREADS:+--threads "$THREADS"} /i "$1" /o "$3" /r "$2" \
    > "$WORK/stdout.out" || true
  end=$(now)
  RUN_SECONDS=$(seconds "$start" "$end")
  RUN_RSS_KB=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$WORK/time.txt")
  RUN_CPU=$(awk -F: '/(User|System) time/ { t += $2 } END { printf "%.3f", t }' "$WORK/time.txt")
}

run_floor() {  # input, bytes, sink
  local start end i
  start=$(now)
  for ((i = 0; i < INPUT_PASSES; i++)); do cat "$1" > /dev/null; done
  dd if=/dev/zero of="$3" bs=1M count="$2" iflag=count_bytes status=none
  end=$(now)
  FLOOR_SECONDS=$(seconds "$start" "$end")
  [ "$3" = /dev/null ] || rm -f "$3"
}

echo "HUVA mesh benchmark, $(nproc) cores reported, threads ${THREADS:-default}, load $(cut -d' ' -f1 /proc/loadavg)," \
  "$(date -u '+%Y-%m-%d %H:%M UTC'), best of $REPEAT"
printf '%-8s %-3s %-4s %-7s %8s %8s %10s %9s %12s %8s %8s %7s\n' dots r form sink seconds "cpu s" \
  dots/s "out MB/s" "bytes" "RSS MiB" "floor s" "x floor"
for dots in $SIZES; do
  input=$(dot_file "$dots" 5000)
  for r in $FINENESSES; do
    for form in "${FORMS[@]}"; do
      out=$WORK/mesh.$form sink=file
      # The size from the skin of these helices: about 2 r vertices and 4 r
      # triangles a dot (a cone's band and a narrow zone, see README).
      estimate=$(awk -v d="$dots" -v r="$r" -v f="$form" 'BEGIN {
        v = 2 * r; t = 4 * r
        if (f == "glb") b = 24 * v + 12 * t; else if (f == "ply") b = 24 * v + 13 * t; else b = 50 * t
        printf "%.0f\n", d * b }')
      if awk -v e="$estimate" -v l="$SINK_ABOVE" 'BEGIN { exit !(e > l) }'; then
        ln -sf /dev/null "$WORK/null.$form"
        out=$WORK/null.$form sink=null
      fi
      best=999999 cpu=999999 floor=999999 rss=0 bytes=0 label=$sink
      for ((i = 0; i < REPEAT; i++)); do
        [ "$sink" = null ] || rm -f "$out"
        run_huva "$input" "$r" "$out"
        best=$(smaller "$RUN_SECONDS" "$best")
        cpu=$(smaller "$RUN_CPU" "$cpu")
        rss=$RUN_RSS_KB
        if [ "$sink" = file ]; then
          bytes=$( [ -f "$out" ] && stat -c %s "$out" || echo 0)
          run_floor "$input" "$bytes" "$WORK/floor.out"
        else
          bytes=$estimate
          if grep -q "Sorry" "$WORK/stdout.out"; then bytes=0 label=refused; fi
          run_floor "$input" "$bytes" /dev/null
        fi
        floor=$(smaller "$FLOOR_SECONDS" "$floor")
      done
      rm -f "$out"
      awk -v d="$dots" -v r="$r" -v f="$form" -v k="$label" -v s="$best" -v c="$cpu" -v b="$bytes" \
        -v m="$rss" -v fl="$floor" 'BEGIN {
          printf "%-8d %-3d %-4s %-7s %8.3f %8.3f %10.0f %9.1f %12.0f %8.2f %8.3f %7.2f\n",
                 d, r, f, k, s, c, d / s, b / s / 1e6, b, m / 1024, fl, s / fl }'
    done
  done
done

echo
echo "Peak memory at /r 6 in strands of 5,000 dots:"
for form in "${FORMS[@]}"; do
  small=$(dot_file 10000 5000) large=$(dot_file 200000 5000)
  run_huva "$small" 6 "$WORK/mem.$form"; small_kb=$RUN_RSS_KB
  run_huva "$large" 6 "$WORK/mem.$form"; large_kb=$RUN_RSS_KB
  rm -f "$WORK/mem.$form"
  awk -v f="$form" -v a="$small_kb" -v b="$large_kb" 'BEGIN {
    g = (b - a) / 1024; printf "  %-4s 10,000 dots %7.2f MiB, 200,000 dots %7.2f MiB, growth %5.2f MiB   %s\n",
    f, a / 1024, b / 1024, g, g <= 1 ? "met" : "MISSED" }'
done
echo "Peak memory at /r 6 on --threads 64, 200,000 dots (at most 32 MiB):"
for form in "${FORMS[@]}"; do
  THREADS=64 run_huva "$(dot_file 200000 5000)" 6 "$WORK/mem.$form"
  rm -f "$WORK/mem.$form"
  awk -v f="$form" -v k="$RUN_RSS_KB" 'BEGIN {
    printf "  %-4s %7.2f MiB   %s\n", f, k / 1024, k <= 32 * 1024 ? "met" : "MISSED" }'
done
rm -f "$WORK/stdout.out" "$WORK/time.txt" "$WORK/floor.out"
