#!/usr/bin/env bash
# run-dos.sh without a FreeDOS boot floppy: it says where it looked and
# where one comes from, and stops before building or starting anything.
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
TRELVOX_FREEDOS_IMAGE="$scratch/none.img" "$source_dir/scripts/run-dos.sh" "$scratch/images" \
  > "$scratch/out" 2> "$scratch/err" < /dev/null
code=$?
[ "$code" = 1 ] || { echo "FAIL: exit status $code" >&2; status=1; }
for text in "no FreeDOS boot floppy at $scratch/none.img" "the FreeDOS project's floppy edition" \
            TRELVOX_FREEDOS_IMAGE; do
  grep -qF "$text" "$scratch/err" || { echo "FAIL: no \"$text\" in:" >&2; cat "$scratch/err" >&2; status=1; }
done
[ ! -e "$scratch/images" ] || { echo "FAIL: it made $scratch/images" >&2; status=1; }
exit $status
