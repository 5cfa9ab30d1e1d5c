#!/usr/bin/env bash
# scripts/install-deps on machines faked around it: dpkg-query, apt-get,
# sudo, id and npm are stand-ins that log what they are asked, so the script
# meets a machine with nothing installed, one with everything, a user
# without root, and test folders with and without their npm packages.
#   tests/install/install_deps_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A copy of the script in a tree of its own, with two folders of npm packages.
mkdir -p "$work/tree/scripts" "$work/tree/tests/one" "$work/tree/tests/two/deeper" "$work/bin"
cp "$source_dir/scripts/install-deps" "$work/tree/scripts/"
echo '{}' > "$work/tree/tests/one/package-lock.json"
echo '{}' > "$work/tree/tests/two/deeper/package-lock.json"

# Only the tools the script may use are on PATH, so that a real sudo, apt-get
# or npm of this machine can never be reached.
for tool in bash env dirname find sort cat mkdir touch; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
cat > "$work/bin/dpkg-query" <<'EOF'
#!/bin/bash
# dpkg-query -W -f=FORMAT PACKAGE: "ii " unless the package is listed in
# $FAKE_MISSING, or that is "all".
package="${!#}"
for p in $FAKE_MISSING; do
  if [ "$p" = all ] || [ "$p" = "$package" ]; then
    echo "dpkg-query: no packages found matching $package" >&2
    exit 1
  fi
done
printf "ii "
EOF
cat > "$work/bin/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $* (DEBIAN_FRONTEND=$DEBIAN_FRONTEND)" >> "$FAKE_LOG"
EOF
cat > "$work/bin/sudo-stand-in" <<'EOF'
#!/bin/bash
echo "sudo" >> "$FAKE_LOG"
exec "$@"
EOF
cat > "$work/bin/id" <<'EOF'
#!/bin/bash
echo "$FAKE_UID"
EOF
cat > "$work/bin/npm-stand-in" <<'EOF'
#!/bin/bash
echo "npm $* in ${PWD#$FAKE_TREE/}" >> "$FAKE_LOG"
mkdir -p node_modules && touch node_modules/.package-lock.json
EOF
chmod +x "$work/bin/"*

# Runs the script with ARGS on the faked machine; sets $status and $log.
run() {
  : > "$work/log"
  status=0
  out="$(env -i PATH="$work/bin" FAKE_LOG="$work/log" FAKE_TREE="$work/tree" \
    FAKE_MISSING="$missing" FAKE_UID="$uid" \
    "$work/tree/scripts/install-deps" "$@" 2>&1)" || status=$?
  log="$(cat "$work/log")"
}

# Checks that $1 equals $2, naming the case $3.
expect() {
  if [ "$1" != "$2" ]; then
    echo "FAILED: $3"
    echo "  expected: $(printf '%q' "$2")"
    echo "  got:      $(printf '%q' "$1")"
    failures=$((failures + 1))
  fi
}

# A bare machine, as root: apt-get update once, then the main job's packages.
missing=all uid=0
run
expect "$status" 0 "bare machine: status"
expect "$log" "apt-get update -q (DEBIAN_FRONTEND=noninteractive)
apt-get install -y -q --no-install-recommends cmake g++ make povray povray-includes (DEBIAN_FRONTEND=noninteractive)" \
  "bare machine: what apt-get is asked"

# Everything there: apt-get is never called, not even for an update.
missing="" uid=0
run
expect "$status" 0 "everything there: status"
expect "$log" "" "everything there: apt-get untouched"
expect "$out" "install-deps: every Debian package needed is installed" "everything there: says so"

# One package of the tests missing: only it is installed, and only with --tests.
missing=admesh uid=0
run
expect "$log" "" "admesh missing, no --tests: nothing to do"
ln -s npm-stand-in "$work/bin/npm"
run --tests
expect "$status" 0 "admesh missing: status"
expect "$log" "apt-get update -q (DEBIAN_FRONTEND=noninteractive)
apt-get install -y -q --no-install-recommends admesh (DEBIAN_FRONTEND=noninteractive)
npm ci --no-audit --no-fund in tests/one
npm ci --no-audit --no-fund in tests/two/deeper" "admesh missing: apt-get and npm ci in every folder with a lock"

# npm's packages current: npm ci is not run again, but is after the lock changes.
missing=""
run --tests
expect "$log" "" "npm packages current: nothing to do"
touch -d '+1 minute' "$work/tree/tests/two/deeper/package-lock.json"
run --tests
expect "$log" "npm ci --no-audit --no-fund in tests/two/deeper" "a newer lock: npm ci there only"

# Not root: through sudo where there is one; otherwise a clear refusal.
missing=all uid=1000
ln -s sudo-stand-in "$work/bin/sudo"
run
expect "$status" 0 "through sudo: status"
expect "$(echo "$log" | head -n 2)" "sudo
apt-get update -q (DEBIAN_FRONTEND=noninteractive)" "through sudo: apt-get as root"
rm "$work/bin/sudo"
run
expect "$status" 1 "no root, no sudo: status"
expect "$log" "" "no root, no sudo: apt-get untouched"
case "$out" in
  *"not root and no sudo; as root run: apt-get install cmake g++ make povray povray-includes"*) ;;
  *) expect "$out" "(the packages to install, named)" "no root, no sudo: says what to run" ;;
esac

# npm absent while a folder needs its packages: a clear failure.
missing="" uid=0
rm -rf "$work/tree/tests/one/node_modules" "$work/bin/npm"
run --tests
expect "$status" 1 "no npm: status"
case "$out" in
  *"npm not found"*"tests/one"*) ;;
  *) expect "$out" "(npm not found, naming the folder)" "no npm: says so" ;;
esac

# An unknown argument: the usage line, status 2, nothing done.
run --test
expect "$status" 2 "unknown argument: status"
expect "$log" "" "unknown argument: nothing done"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "every case passed"
