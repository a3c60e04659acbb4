#!/usr/bin/env bash
# Sample disks to try trelvox on: a 1.44 MB FAT12 floppy holding a few files,
# and a small hard-disk image with an MBR and one FAT16 partition.
set -euo pipefail
dir="${1:-sample}"
mkdir -p "$dir"
cd "$dir"
export MTOOLS_SKIP_CHECK=1

if [ ! -f floppy.img ]; then
  rm -f floppy.img
  mkfs.fat -C -n TRELVOX -F 12 -i 1a2b3c4d floppy.img 1440 >/dev/null
  printf 'Hello from the sample floppy.\r\n' > hello.txt
  printf 'The quick brown fox jumps over the lazy dog.\r\n%.0s' $(seq 1 40) > fox.txt
  printf 'HELP ME\r\n' > readme.txt
  mcopy -i floppy.img hello.txt ::HELLO.TXT
  mcopy -i floppy.img fox.txt ::FOX.TXT
  mcopy -i floppy.img readme.txt ::README.TXT
  mmd -i floppy.img ::DOCS
  mcopy -i floppy.img readme.txt ::DOCS/NOTES.TXT
  mdel -i floppy.img ::README.TXT
  rm -f hello.txt fox.txt readme.txt
fi

if [ ! -f harddisk.img ]; then
  # 32 MB: an MBR at sector 0, partition 1 from sector 2048 to the end.
  truncate -s 32M harddisk.img
  printf 'label: dos\nstart=2048, type=6\n' | sfdisk -q harddisk.img >/dev/null 2>&1 || {
    # Without sfdisk, write the one partition entry by hand.
    python3 - <<'PY'
import struct
with open("harddisk.img", "r+b") as f:
    entry = struct.pack("<B3sB3sII", 0x80, b"\0\0\0", 6, b"\0\0\0", 2048, 65536 - 2048)
    f.seek(446); f.write(entry); f.seek(510); f.write(b"\x55\xaa")
PY
  }
  mkfs.fat -F 16 -n HARDDISK --offset 2048 harddisk.img $(( (65536 - 2048) / 2 )) >/dev/null
  printf 'A file on the hard disk.\r\n' > disk.txt
  mcopy -i harddisk.img@@1M disk.txt ::DISK.TXT
  rm -f disk.txt
fi
