#!/usr/bin/env bash
# Build the DOS programs and boot FreeDOS in QEMU, in this terminal (QEMU's
# text display, so that it works over ssh and in tmux): A: a copy of the
# FreeDOS boot floppy, B: the sample floppy, C: the sample hard disk holding
# TRELVOX.COM, ROOTSORT.COM and TVHELP.TXT, current and on the path. With the
# XMS driver HIMEMX.EXE beside the FreeDOS floppy (in himemx/), or where
# TRELVOX_HIMEMX names it, the PC boots with it and 16 MB, so that TRELVOX's
# buffer holds a whole floppy (TRELVOX B 0 1474560).
# The optional argument is the directory of the images (default: sample).
# Leave QEMU with Esc then 2 (or Alt+2) for its monitor, then `quit`.
set -euo pipefail
# The directory and the floppy named by the caller, from where it stands.
dir="$(realpath -m "${1:-$(dirname "$0")/../sample}")"
freedos="${TRELVOX_FREEDOS_IMAGE:+$(realpath -m "$TRELVOX_FREEDOS_IMAGE")}"
cd "$(dirname "$0")/.."
source scripts/disk-images.sh
freedos="${freedos:-$(realpath -m ../shared/freedos/freedos-boot-1440k.img)}"
himemx="${TRELVOX_HIMEMX:-$(dirname "$freedos")/himemx/HIMEMX.EXE}"
if [ ! -f "$freedos" ]; then
  cat >&2 <<EOF
run-dos.sh: no FreeDOS boot floppy at $freedos.
Take the 1.44 MB boot floppy image of the FreeDOS project's floppy edition,
put it there (or name it in TRELVOX_FREEDOS_IMAGE), and start this again.
EOF
  exit 1
fi

# The DOS build (clang, GNU ld), the images (dosfstools, mtools) and the PC.
source scripts/packages.sh
need_packages run-dos.sh 1 cmake clang binutils make dosfstools mtools qemu-system-x86
# Under sudo, the rest as the user who ran it, with the places found above.
export TRELVOX_FREEDOS_IMAGE="$freedos"
as_sudo_user "$PWD/scripts/run-dos.sh" "$dir"

cmake --preset dos >/dev/null
cmake --build --preset dos -j "$(nproc)" --target TRELVOX ROOTSORT DOS_TEXTS >/dev/null
./scripts/make-samples.sh "$dir"

# C: the sample hard disk with the programs of this build on it.
c_drive="$(hard_disk_partition "$dir/harddisk.img")"
mcopy -o -i "$c_drive" build/dos/TRELVOX.COM ::TRELVOX.COM
mcopy -o -i "$c_drive" build/dos/ROOTSORT.COM ::ROOTSORT.COM
mcopy -o -i "$c_drive" build/dos/TVHELP.TXT ::TVHELP.TXT

# A: a copy of the FreeDOS floppy whose AUTOEXEC.BAT makes C:\ current and
# puts it on the path, and says how to leave QEMU (DOS's EXIT, Ctrl+C and
# Ctrl+Q do not end it).
boot="$dir/freedos-a.img"
cp "$freedos" "$boot.part"
chmod u+w "$boot.part"
printf '@ECHO OFF\r\nPATH C:\\;A:\\\r\nC:\r\nCD \\\r\nVER\r\nECHO Try TRELVOX, or TRELVOX B 0 16896 for the floppy in B:.\r\nECHO To leave: Alt+2 (or Esc then 2) for the QEMU monitor, then type quit.\r\n' > "$dir/autoexec.bat"
mcopy -o -i "$boot.part" "$dir/autoexec.bat" ::AUTOEXEC.BAT
rm -f "$dir/autoexec.bat"
# The XMS driver, loaded before DOS=HIGH so that DOS goes into the HMA.
if [ -f "$himemx" ]; then
  mcopy -o -i "$boot.part" "$himemx" ::HIMEMX.EXE
  mtype -i "$boot.part" ::CONFIG.SYS | sed 's/^DOS=HIGH/DEVICE=A:\\HIMEMX.EXE\r\nDOS=HIGH/' > "$dir/config.sys"
  mcopy -o -i "$boot.part" "$dir/config.sys" ::CONFIG.SYS
  rm -f "$dir/config.sys"
else
  echo "run-dos.sh: no XMS driver at $himemx: TRELVOX's buffer is conventional memory." >&2
  sleep 2
fi
mv -f "$boot.part" "$boot"

exec qemu-system-i386 -display curses -m 16 -boot a \
  -drive "file=$boot,format=raw,if=floppy,index=0" \
  -drive "file=$dir/floppy.img,format=raw,if=floppy,index=1" \
  -drive "file=$dir/harddisk.img,format=raw,if=ide,index=0" \
  -net none -serial none -parallel none
