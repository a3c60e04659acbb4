#!/usr/bin/env bash
# The build of ./scripts/run.sh (the run preset) wants nothing that only
# the tests and benchmarks need: it configures and builds with GoogleTest,
# Google Benchmark and clang out of reach, makes the two programs and no
# test, and the program it makes starts.
# Exit 77: skipped (the reason on stderr).
set -uo pipefail
source_dir=$1
command -v cmake >/dev/null || { echo "cmake is not installed" >&2; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
cmake -S "$source_dir" -B "$scratch/build" --preset run \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON > "$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" >&2; echo "FAIL: the run preset does not configure" >&2; exit 1; }
cmake --build "$scratch/build" -j 4 > "$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; echo "FAIL: the programs do not build" >&2; exit 1; }
for program in trelvox rootsort; do
  [ -x "$scratch/build/$program" ] || { echo "FAIL: no $program" >&2; status=1; }
done
if grep -q "trelvox_tests\|dos_programs\|_bench" "$scratch/build/Makefile" 2>/dev/null; then
  echo "FAIL: the run build holds tests or benchmarks" >&2
  status=1
fi
version=$("$scratch/build/trelvox" --version 2>&1) || { echo "FAIL: trelvox --version: $version" >&2; status=1; }
case "$version" in *1.0.0*) ;; *) echo "FAIL: trelvox --version said: $version" >&2; status=1 ;; esac
exit $status
