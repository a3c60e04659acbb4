#!/usr/bin/env bash
# make-samples.sh when a step fails: no image is left behind, so the next
# run builds it whole. A stub of mkfs.fat ahead on PATH fails the step of
# the one image; after a good run both images are whole FAT volumes.
# Exit 77: skipped (the reason on stderr).
set -uo pipefail
source_dir=$1
export PATH="$PATH:/usr/sbin:/sbin"
for tool in mkfs.fat fsck.fat mcopy; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
real_mkfs=$(command -v mkfs.fat)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The names in a directory, on one line.
names_in() (shopt -s nullglob; cd "$1" && names=(*) && echo "${names[*]}")

# case: the words that make the stub fail (the floppy's -C, the hard disk's
# --offset); what must be there after the failed run.
while read -r trigger left; do
  out="$scratch/$trigger"
  mkdir -p "$out/stub"
  cat > "$out/stub/mkfs.fat" <<STUB
#!/bin/sh
case " \$* " in *" $trigger "*) exit 1 ;; esac
exec "$real_mkfs" "\$@"
STUB
  chmod +x "$out/stub/mkfs.fat"
  if PATH="$out/stub:$PATH" "$source_dir/scripts/make-samples.sh" "$out/sample" 2>/dev/null; then
    fail "$trigger: make-samples.sh succeeded with a failing mkfs.fat"
  fi
  found=$(names_in "$out/sample")
  [ "$found" = "$left" ] || fail "$trigger: after the failed run: '$found', expected '$left'"

  # A good run builds what is missing.
  "$source_dir/scripts/make-samples.sh" "$out/sample" || fail "$trigger: the good run failed"
  found=$(names_in "$out/sample")
  [ "$found" = "floppy.img harddisk.img" ] || fail "$trigger: after the good run: '$found'"
  fsck.fat -n "$out/sample/floppy.img" >/dev/null || fail "$trigger: the floppy is not a whole volume"
  dd if="$out/sample/harddisk.img" of="$out/volume.img" bs=512 skip=2048 status=none
  fsck.fat -n "$out/volume.img" >/dev/null || fail "$trigger: the hard disk's partition is not whole"
  [ "$(MTOOLS_SKIP_CHECK=1 mtype -i "$out/sample/harddisk.img@@1M" ::DISK.TXT)" = $'A file on the hard disk.\r' ] ||
    fail "$trigger: DISK.TXT is not on the hard disk"
done <<'CASES'
-C
--offset floppy.img
CASES
[ "$failures" = 0 ]
