#!/usr/bin/env bash
# Builds the seed corpora of both fuzz targets from the shipped examples, the
# program fixtures and the hand-made seeds of fuzz/seeds.
#   fuzz/make_seeds.sh OUT_DIR    makes one folder of seeds per target in OUT_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
mkdir -p "$out/pipeline" "$out/arguments" "$out/options" "$out/reading" "$out/validator" \
  "$out/number_format" "$out/converted_input"

# The readers' target: the reader byte (0 PDB, 1 mmCIF, 2 SWC), then the
# file: the start of the shipped protein's atoms, the mmCIF seeds, the SWC
# files (among them ids and residue numbers at the ends of 64 bits).
{ printf '\x00'; awk '/^(ATOM|HETATM|TER)/ { if ((n += length($0) + 1) > 3900) exit; print }' \
    "$root/examples/1hpv.pdb"; } > "$out/converted_input/protein"
n=0
for cif in "$root"/fuzz/seeds/*.cif; do
  n=$((n + 1))
  { printf '\x01'; cat "$cif"; } > "$out/converted_input/mmcif-$n"
done
n=0
for swc in "$root"/examples/*.swc "$root"/tests/render/dots/*.swc "$root"/fuzz/seeds/*.swc; do
  n=$((n + 1))
  { printf '\x02'; head -c 4000 "$swc"; } > "$out/converted_input/swc-$n"
done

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
  # The reading target: a line limit byte, then the file.
  { printf '\x07'; cat "$dots"; } > "$out/reading/seed-$n"
  # ... and the file as a gzip stream after its magic bytes, for the gzip reading.
  { printf '\x07'; gzip -c "$dots" | tail -c +3; } > "$out/reading/seed-gz-$n"
  # The validator target: the /m bit, then the file.
  { printf '\x00'; cat "$dots"; } > "$out/validator/seed-$n"
  { printf '\x01'; cat "$dots"; } > "$out/validator/seed-m-$n"
done

n=0
for args in "$root"/tests/program/cases/*/args; do
  [ -f "$args" ] || continue
  n=$((n + 1))
  # One argument a line there; NUL-separated here.
  tr '\n' '\0' < "$args" > "$out/arguments/fixture-$n"
done
cp "$root"/fuzz/seeds/*.args "$out/arguments/"
# The option parser target reads argument lists the same way.
cp "$out"/arguments/* "$out/options/"

# The number formatting target: a double's bytes (little end first), the
# precision, then the width and blank flag.
n=0
for value in '\x00\x00\x00\x00\x00\x00\xe0\x3f' '\x00\x00\x00\x00\x00\x00\x04\x40' \
             '\x00\x00\x00\x00\x00\x00\x00\x80' '\x01\x00\x00\x00\x00\x00\x00\x00' \
             '\xff\xff\xff\xff\xff\xff\xef\x7f' '\x9a\x99\x99\x99\x99\x99\xb9\x3f'; do
  for format in '\x06\x00' '\x00\x15' '\x0a\x14'; do
    n=$((n + 1))
    printf "$value$format" > "$out/number_format/seed-$n"
  done
done
