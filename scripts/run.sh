#!/usr/bin/env bash
# Build trelvox and start it on a sample 1.44 MB floppy image.
# Any arguments replace the range given on the command line (drive, sector, length).
# Run as root, it first installs what building and running the program needs
# when it is missing; under sudo it then builds and runs as the user who ran
# sudo. It builds only the programs (the run preset), not the tests and
# benchmarks, so that the first screen comes as soon as they are built.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
need_packages run.sh 1 cmake make g++ pkg-config libncurses-dev dosfstools mtools
as_sudo_user "$PWD/scripts/run.sh" "$@"

cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)" >/dev/null
./scripts/make-samples.sh sample

export DRIVE_A="$PWD/sample/floppy.img"
export DRIVE_C="$PWD/sample/harddisk.img@1"
cp data/tvhelp.txt sample/
cd sample
if [ $# -gt 0 ]; then
  exec ../build/run/trelvox "$@"
fi
# The boot sector, both FATs and the root directory of the floppy.
exec ../build/run/trelvox A 0 16896
