#!/usr/bin/env bash
# Sample disks to try trelvox on: a 1.44 MB FAT12 floppy holding a few files,
# and a small hard-disk image with an MBR and one FAT16 partition, laid out
# so that FreeDOS reads it as C: too (scripts/disk-images.sh).
# An image that is already there is kept; one that a failed run left
# half-made never is, since each is moved into place only when whole.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=disk-images.sh
source "$(dirname "$0")/disk-images.sh"
dir="${1:-sample}"
mkdir -p "$dir"
cd "$dir"

if [ ! -f floppy.img ]; then
  make_sample_floppy floppy.img
fi

if [ ! -f harddisk.img ]; then
  # 65 cylinders, about 32 MB: the MBR at sector 0, partition 1 from sector
  # 2048 to the end.
  printf 'A file on the hard disk.\r\n' > harddisk.txt.part
  make_hard_disk harddisk.img 65 HARDDISK harddisk.txt.part DISK.TXT ||
    { rm -f harddisk.txt.part; exit 1; }
  rm -f harddisk.txt.part
fi
