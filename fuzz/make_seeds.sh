#!/usr/bin/env bash
# Builds the seed corpora of both fuzz targets from the shipped examples, the
# program fixtures and the hand-made seeds of fuzz/seeds.
#   fuzz/make_seeds.sh OUT_DIR    makes OUT_DIR/pipeline and OUT_DIR/arguments
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
mkdir -p "$out/pipeline" "$out/arguments"

# Option selector bytes for the pipeline target (see pipeline_fuzzer.cpp):
# defaults at 6 decimals; /s /d /c /b at 2; /m /p at 0; /c1 /sc at 10 with a
# fudge factor; /t /b at 6 with the largest fudge factor.
selectors=('\x00\x0c' '\x47\x04' '\x18\x00' '\x80\x35' '\x60\x6c')

n=0
for dots in "$root"/examples/*.huv "$root"/tests/program/cases/*/in/* "$root"/fuzz/seeds/*.huv; do
  [ -f "$dots" ] || continue
  for s in "${selectors[@]}"; do
    n=$((n + 1))
    { printf "$s"; cat "$dots"; } > "$out/pipeline/seed-$n"
  done
done

n=0
for args in "$root"/tests/program/cases/*/args; do
  [ -f "$args" ] || continue
  n=$((n + 1))
  # One argument a line there; NUL-separated here.
  tr '\n' '\0' < "$args" > "$out/arguments/fixture-$n"
done
cp "$root"/fuzz/seeds/*.args "$out/arguments/"
