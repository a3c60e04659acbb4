#!/usr/bin/env bash
# Build and run every test. Optional argument: the preset (default, debug, sanitize).
# What the tests need is installed when it is missing and this runs as root
# (under sudo, the build and the tests then run as the user who ran sudo);
# as another user it names the packages to install and stops. Tests that
# still cannot run are skipped, and the end says which and why.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"

# The build (clang makes the DOS programs), and what the terminal, disk-image,
# partition, manual-page and DOS tests run, and the packages (zip, dpkg-dev,
# file for cpack, lintian), and shellcheck for the scripts.
source scripts/packages.sh
need_packages test.sh 0 cmake make g++ pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev \
  tmux dosfstools mtools fdisk man-db clang qemu-system-x86 zip unzip dpkg-dev file lintian shellcheck
as_sudo_user "$PWD/scripts/test.sh" "$@"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
status=0
ctest --preset "$preset" | tee "build/$preset/ctest.out" || status=$?

# Each skipped test with the reason it gave.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "build/$preset/ctest.out")
if [ -n "$skipped" ]; then
  echo
  echo "Skipped, and why:"
  awk -v names="$skipped" '
    BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
    /^[0-9]+\/[0-9]+ Test: / { test = $3; next }
    / Skipped$/ && (test in wanted) {
      getline reason
      print "  " test ": " (reason == "" ? "(no reason given)" : reason)
      delete wanted[test]
    }
    END { for (t in wanted) print "  " t ": (no reason given)" }
  ' "build/$preset/Testing/Temporary/LastTest.log"
fi
exit "$status"
