# shellcheck shell=bash
# The recipes of the sample disks, shared by make-samples.sh and run-dos.sh
# (sourced, not run). Each image is built under a temporary name beside its
# place and moved there only when it is whole, so that a failed step leaves
# nothing that a later run would take for a finished image.
#
# The hard disk is laid out the way DOS and the BIOS agree on it: whole
# cylinders of 16 heads and 63 sectors (QEMU reads that geometry back from
# the partition table), one primary FAT16 partition (type 06h) from sector
# 2048 to the end, given in the partition table both as sectors and as
# cylinder, head and sector, and a boot sector whose hidden sectors and
# geometry say the same.
#
# Each step is checked where it stands (|| exit 1): set -e does not hold in a
# function that its caller runs under || or if.

# mkfs.fat lives in the system directories, which a user's PATH may lack;
# mtools write the images without asking whether their geometry suits a
# drive.
export PATH="$PATH:/usr/sbin:/sbin"
export MTOOLS_SKIP_CHECK=1

disk_heads=16
disk_sectors_per_track=63
disk_partition_start=2048

# The bytes given as numbers, written raw to standard output.
disk_bytes() {
  local v
  for v in "$@"; do printf '%b' "\\0$(printf %03o "$v")"; done
}

# A 32-bit number as its four little-endian bytes (for disk_bytes).
disk_le32() {
  echo $(( $1 & 255 )) $(( $1 >> 8 & 255 )) $(( $1 >> 16 & 255 )) $(( $1 >> 24 & 255 ))
}

# Head, sector-with-cylinder-bits and cylinder bytes of a sector number.
disk_chs() {
  local lba=$1 per_cyl=$(( disk_heads * disk_sectors_per_track ))
  local cyl=$(( lba / per_cyl )) head=$(( lba / disk_sectors_per_track % disk_heads ))
  local sec=$(( lba % disk_sectors_per_track + 1 ))
  if [ "$cyl" -gt 1023 ]; then cyl=1023; head=$(( disk_heads - 1 )); sec=$disk_sectors_per_track; fi
  echo "$head" $(( sec | (cyl >> 8 & 3) << 6 )) $(( cyl & 255 ))
}

# make_sample_floppy IMAGE: a 1.44 MB FAT12 floppy holding a few files, a
# directory and a deleted file.
make_sample_floppy() (
  local image=$1 tmp="$1.part"
  rm -f "$tmp"
  trap 'rm -f "$tmp" "$tmp".hello "$tmp".fox "$tmp".readme' EXIT
  mkfs.fat -C -n TRELVOX -F 12 -i 1a2b3c4d "$tmp" 1440 >/dev/null || exit 1
  printf 'Hello from the sample floppy.\r\n' > "$tmp.hello" || exit 1
  printf 'The quick brown fox jumps over the lazy dog.\r\n%.0s' $(seq 1 40) > "$tmp.fox" || exit 1
  printf 'HELP ME\r\n' > "$tmp.readme" || exit 1
  mcopy -i "$tmp" "$tmp.hello" ::HELLO.TXT || exit 1
  mcopy -i "$tmp" "$tmp.fox" ::FOX.TXT || exit 1
  mcopy -i "$tmp" "$tmp.readme" ::README.TXT || exit 1
  mmd -i "$tmp" ::DOCS || exit 1
  mcopy -i "$tmp" "$tmp.readme" ::DOCS/NOTES.TXT || exit 1
  mdel -i "$tmp" ::README.TXT || exit 1
  mv -f "$tmp" "$image" || exit 1
)

# make_hard_disk IMAGE CYLINDERS LABEL [HOST-FILE DOS-NAME]...: a hard disk
# of whole cylinders with one FAT16 partition from sector 2048 to its end,
# holding the files given.
make_hard_disk() (
  local image=$1 cylinders=$2 label=$3 tmp="$1.part"
  shift 3
  local total=$(( cylinders * disk_heads * disk_sectors_per_track ))
  local length=$(( total - disk_partition_start ))
  rm -f "$tmp"
  trap 'rm -f "$tmp"' EXIT
  truncate -s $(( total * 512 )) "$tmp" || exit 1
  # The partition entry: active, its first and last sector as cylinder,
  # head and sector, type 06h, its start and length in sectors.
  # shellcheck disable=SC2046
  disk_bytes 128 $(disk_chs "$disk_partition_start") 6 $(disk_chs $(( total - 1 ))) \
             $(disk_le32 "$disk_partition_start") $(disk_le32 "$length") |
    dd of="$tmp" bs=1 seek=446 conv=notrunc status=none || exit 1
  disk_bytes 85 170 | dd of="$tmp" bs=1 seek=510 conv=notrunc status=none || exit 1
  mkfs.fat -F 16 -n "$label" --offset "$disk_partition_start" -h "$disk_partition_start" \
           -g "$disk_heads/$disk_sectors_per_track" -S 512 "$tmp" $(( length / 2 )) >/dev/null || exit 1
  while [ $# -ge 2 ]; do
    mcopy -o -i "$(hard_disk_partition "$tmp")" "$1" "::$2" || exit 1
    shift 2
  done
  mv -f "$tmp" "$image" || exit 1
)

# The partition of a hard disk made above, as mtools names it.
hard_disk_partition() {
  echo "$1@@$(( disk_partition_start * 512 ))"
}
