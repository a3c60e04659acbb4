#!/usr/bin/env bash
# Writes the golden screens under testing/golden/ anew from what the tests
# find, for a screen that was changed on purpose. Optional arguments go to
# the test program (e.g. --gtest_filter=HelpTest.*). Read the change with
# git diff testing/golden before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target trelvox_tests
./build/default/trelvox_tests --regen-golden --gtest_filter='-*EndToEnd*:InstallTest.*' "$@" | grep '^golden screen written' || true
git status --short testing/golden
