#!/usr/bin/env bash
# Every shell script of the checkout, as shellcheck reads it: the scripts a
# user runs, CI's, the tests' and the benchmark's, each with the files it
# sources. Nothing may be found, not even a hint.
# Exit 77: skipped (the reason on stderr).
set -uo pipefail
source_dir=$1
command -v shellcheck >/dev/null || { echo "shellcheck is not installed" >&2; exit 77; }
cd "$source_dir" || exit 1
shopt -s nullglob
scripts=(.ci/run scripts/*.sh testing/scripts/*.sh testing/fuzz/*.sh bench/*.sh)
[ ${#scripts[@]} -ge 10 ] || { echo "FAIL: the scripts are not where they were: ${scripts[*]}" >&2; exit 1; }
shellcheck -x "${scripts[@]}"
