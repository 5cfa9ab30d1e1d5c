#!/usr/bin/env bash
# The bounded fuzz run of CI: every target from its seed corpus with a
# fixed seed, about two minutes in all. Any finding (a crash, a sanitizer
# report, a violated property, a hang) fails the run and leaves the input
# that caused it in the artifact folder.
#   fuzz/run_bounded.sh BUILD_DIR [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-120}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$root/fuzz/make_seeds.sh" "$work/seeds"
artifacts="$build/fuzz-findings"
mkdir -p "$artifacts"

# Prints the run's figures; fails when the fuzzer reported a finding. A run
# of at least one second: libFuzzer takes 0 for no limit at all.
run_target() {
  local name="$1" share="$(( $2 > 0 ? $2 : 1 ))" max_len="$3" dict="$4"
  local log="$work/$name.log" status=0
  mkdir -p "$work/corpus/$name"
  echo "== fuzzing $name for $share seconds"
  "$build/fuzz/${name}_fuzzer" -seed=1 -max_total_time="$share" -max_len="$max_len" \
    -timeout=10 ${dict:+-dict="$root/fuzz/$dict"} -artifact_prefix="$artifacts/$name-" \
    -print_final_stats=1 "$work/corpus/$name" "$work/seeds/$name" > "$log" 2>&1 || status=$?
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "== $name: finding (status $status), input kept in $artifacts"
    return 1
  fi
}

# Most of the time for the slow whole conversion; the small targets run
# thousands of times faster.
run_target pipeline $((seconds * 45 / 100)) 4096 dot_file.dict
run_target converted_input $((seconds * 5 / 100)) 4096 converted_input.dict
run_target arguments $((seconds * 16 / 100)) 1024 arguments.dict
run_target options $((seconds * 10 / 100)) 1024 arguments.dict
run_target validator $((seconds * 10 / 100)) 4096 dot_file.dict
run_target reading $((seconds * 7 / 100)) 4096 dot_file.dict
run_target number_format $((seconds * 7 / 100)) 16 ""
echo "== no findings"
