# Sourced by the benchmark scripts: configures $BUILD as a Release build and
# builds huva in it. A folder configured before (a developer's own build/,
# say) keeps its other settings, its tests among them; only a new folder is
# made without the tests, which a benchmark does not need.
release_build() {
  if [ -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  else
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  fi
  cmake --build "$BUILD" -j2 --target huva >/dev/null
}
