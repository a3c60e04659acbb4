#!/usr/bin/env bash
# Build trelvox and start it on a sample 1.44 MB floppy image.
# Any arguments replace the range given on the command line (drive, sector, length).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v mkfs.fat >/dev/null || ! command -v mcopy >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update && apt-get install -y dosfstools mtools
  else
    echo "run.sh: the sample image needs dosfstools and mtools" >&2
    exit 1
  fi
fi

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target trelvox rootsort >/dev/null
./scripts/make-samples.sh sample

export DRIVE_A="$PWD/sample/floppy.img"
export DRIVE_C="$PWD/sample/harddisk.img@1"
cp data/tvhelp.txt sample/
cd sample
if [ $# -gt 0 ]; then
  exec ../build/default/trelvox "$@"
fi
# The boot sector, both FATs and the root directory of the floppy.
exec ../build/default/trelvox A 0 16896
