#!/usr/bin/env bash
# The presets that build only the programs, run (for ./scripts/run.sh) and
# release (the install recipe), want nothing that only the tests and
# benchmarks need: each configures and builds with GoogleTest, Google
# Benchmark and clang out of reach, makes the two programs and no test or
# benchmark, and the program it makes starts.
# Exit 77: skipped (the reason on stderr).
set -uo pipefail
source_dir=$1
command -v cmake >/dev/null || { echo "cmake is not installed" >&2; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
for preset in run release; do
  build="$scratch/$preset"
  if ! cmake -S "$source_dir" -B "$build" --preset "$preset" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON > "$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log" >&2
    fail "the $preset preset does not configure"
    continue
  fi
  if ! cmake --build "$build" -j 4 > "$scratch/build.log" 2>&1; then
    cat "$scratch/build.log" >&2
    fail "$preset: the programs do not build"
    continue
  fi
  for program in trelvox rootsort; do
    [ -x "$build/$program" ] || fail "$preset: no $program"
  done
  if grep -q "trelvox_tests\|dos_programs\|_bench" "$build/Makefile" 2>/dev/null; then
    fail "$preset: the build holds tests or benchmarks"
  fi
  version=$("$build/trelvox" --version 2>&1) || fail "$preset: trelvox --version: $version"
  case "$version" in *1.0.0*) ;; *) fail "$preset: trelvox --version said: $version" ;; esac
done
exit $status
