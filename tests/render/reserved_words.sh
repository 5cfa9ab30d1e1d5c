#!/usr/bin/env bash
# Lists the words POV-Ray refuses after #declare, as src/forms/povray_names.cpp
# holds them: every lower-case word found in the povray binary, and every
# ending of one (the linker shares the tails of equal strings), tried one
# scene each. Slow (POV-Ray takes most of a second per scene, mostly
# waiting), so the scenes run side by side.
#   tests/render/reserved_words.sh [POVRAY] > words.txt
set -euo pipefail
povray=$(command -v "${1:-povray}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

strings -n 1 "$povray" | grep -o -E '[a-z_][a-z0-9_]*' | sort -u |
  awk '{ for (i = 1; i <= length($0); i++) print substr($0, i) }' |
  grep -E '^[a-z_][a-z0-9_]*$' | LC_ALL=C sort -u > "$work/candidates"

try() {
  local dir
  dir=$(mktemp -d "$2/w.XXXXXX")
  printf '#version 3.7;\n#declare %s = 1;\n' "$1" > "$dir/s.pov"
  if ! "$3" +I"$dir/s.pov" +O"$dir/s.png" -D +W1 +H1 -GA < /dev/null > /dev/null 2>&1 ||
     [ ! -s "$dir/s.png" ]; then
    echo "$1"
  fi
  rm -rf "$dir"
}
export -f try
xargs -P 24 -I{} bash -c 'try "$1" "$2" "$3"' _ {} "$work" "$povray" < "$work/candidates" |
  LC_ALL=C sort
