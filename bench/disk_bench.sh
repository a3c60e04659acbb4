#!/bin/sh
# Load and save of a 64 MB disk range against dd over the same bytes, and the
# first load against fresh_read, a plain C read of the range into fresh
# memory; the image in the page cache. The save's sync is counted on both
# sides: ours is the disk reset that ends the save, dd's is conv=fdatasync.
# A save reads the range once before it writes (to see that the disk still
# holds what was loaded), so its floor is dd's write plus dd's read of the
# range, both printed against it too.
#
#   bench/disk_bench.sh [BUILD_DIR [REPETITIONS [PAUSE]]]
#
# BUILD_DIR holds bench/disk/disk_bench and bench/proc/fresh_read (default
# build/release: cmake --preset release && cmake --build --preset release).
# Each figure is the median of REPETITIONS rounds (default 5); a round runs
# every contender once, in an order shuffled anew each round, each start
# after an idle pause of PAUSE seconds (default 1.5), as a user's first
# command meets a machine that was idle. Times are those of the transfer
# itself on both sides: disk_bench times its load_sectors or save_sectors
# call, dd reports the time of its copy (and of its fdatasync) itself, and
# fresh_read the time of its read; none counts the start of the process.
# The load is timed twice: into the fresh edit buffer, as the first load
# after start-up, whose 64 MB of pages the system allocates as the data
# arrive (dd reuses one small buffer and pays nothing of the kind; fresh_read
# pays the same), and into the buffer a load filled before, which is the
# transfer alone.
set -eu

build=${1:-build/release}
reps=${2:-5}
pause=${3:-1.5}
bench=$build/bench/disk/disk_bench
fresh=$build/bench/proc/fresh_read
[ -x "$bench" ] || { echo "no $bench: build the target disk_bench first" >&2; exit 2; }
[ -x "$fresh" ] || { echo "no $fresh: build the target fresh_read first" >&2; exit 2; }

# The editor's buffer holds at most 64,000,000 bytes: that is the range.
length=64000000
work=$(mktemp -d "${TMPDIR:-/tmp}/trelvox-disk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
image=$work/disk.img
head -c 67108864 /dev/urandom >"$image"
sync "$image"
cat "$image" >/dev/null

export LC_ALL=C

# The seconds dd reports for its copy ("... copied, 0.0123 s, 5.4 GB/s").
dd_seconds() {
    dd "$@" 2>&1 >/dev/null | sed -n 's/.* copied, \([0-9.e+-]*\) s,.*/\1/p'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

load_trelvox() { "$bench" load "$image" "$length"; }
reload_trelvox() { "$bench" reload "$image" "$length"; }
save_trelvox() { "$bench" save "$image" "$length"; }
load_fresh_read() { "$fresh" "$image" "$length" | sed -n 's/^fresh-read-done //p'; }
reload_plain_read() { "$fresh" "$image" "$length" again | sed -n 's/^fresh-read-done //p'; }
load_dd() { dd_seconds if="$image" of=/dev/null bs="$1" count="$length" iflag=count_bytes; }
save_dd() {
    dd_seconds if=/dev/zero of="$image" bs="$1" count="$length" iflag=count_bytes \
        conv=notrunc,fdatasync
}
load_dd_16k() { load_dd 16k; }
load_dd_32k() { load_dd 32k; }
save_dd_16k() { save_dd 16k; }
save_dd_32k() { save_dd 32k; }

# The contenders take turns, so that a slow spell of the disk falls on all of
# them alike, each after the idle pause, in a new order each round: what a
# start costs depends on what ran just before it.
names="reload_trelvox reload_plain_read load_trelvox load_fresh_read load_dd_16k load_dd_32k save_trelvox save_dd_16k save_dd_32k"
for name in $names; do : >"$work/$name"; done
i=0
while [ "$i" -lt "$reps" ]; do
    for name in $(echo "$names" | tr ' ' '\n' | shuf); do
        sleep "$pause"
        "$name" >>"$work/$name"
    done
    i=$((i + 1))
done
rt=$(median <"$work/reload_trelvox")
rp=$(median <"$work/reload_plain_read")
lt=$(median <"$work/load_trelvox")
lf=$(median <"$work/load_fresh_read")
l16=$(median <"$work/load_dd_16k")
l32=$(median <"$work/load_dd_32k")
st=$(median <"$work/save_trelvox")
s16=$(median <"$work/save_dd_16k")
s32=$(median <"$work/save_dd_32k")

echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)"
echo "range: $length bytes of a 64 MiB image in $(df -PT "$work" | awk 'NR == 2 { print $2 }')," \
     "median of $reps rounds, each start after an idle pause of $pause s"
awk -v lt="$lt" -v rt="$rt" -v rp="$rp" -v lf="$lf" -v l16="$l16" -v l32="$l32" -v st="$st" -v s16="$s16" -v s32="$s32" \
    -v n="$length" 'BEGIN {
    printf "%-38s %9s %8s\n", "", "seconds", "MB/s"
    printf "%-38s %9.4f %8.0f\n", "load: trelvox, buffer in use", rt, n / rt / 1e6
    printf "%-38s %9.4f %8.0f\n", "load: plain read, memory in use", rp, n / rp / 1e6
    printf "%-38s %9.4f %8.0f\n", "load: trelvox, fresh buffer", lt, n / lt / 1e6
    printf "%-38s %9.4f %8.0f\n", "load: fresh_read, fresh memory", lf, n / lf / 1e6
    printf "%-38s %9.4f %8.0f\n", "load: dd bs=16k", l16, n / l16 / 1e6
    printf "%-38s %9.4f %8.0f\n", "load: dd bs=32k", l32, n / l32 / 1e6
    printf "%-38s %9.4f %8.0f\n", "save: trelvox, sync included", st, n / st / 1e6
    printf "%-38s %9.4f %8.0f\n", "save: dd bs=16k conv=fdatasync", s16, n / s16 / 1e6
    printf "%-38s %9.4f %8.0f\n", "save: dd bs=32k conv=fdatasync", s32, n / s32 / 1e6
    print ""
    printf "%-38s %8s %8s\n", "throughput trelvox / dd", "bs=16k", "bs=32k"
    printf "%-38s %8.2f %8.2f\n", "load, buffer in use", l16 / rt, l32 / rt
    printf "%-38s %8.2f %8.2f\n", "load, fresh buffer", l16 / lt, l32 / lt
    printf "%-38s %8.2f %8.2f\n", "save, sync included", s16 / st, s32 / st
    printf "%-38s %8.2f %8.2f\n", "save against dd write + dd read", (s16 + l16) / st, (s32 + l32) / st
    print ""
    printf "%-38s %8.2f\n", "load, fresh buffer: fresh_read / trelvox", lf / lt
    printf "%-38s %8.2f\n", "load, buffer in use: plain read / trelvox", rp / rt
    printf "%-38s %8.2f %8.2f\n", "plain read in use / dd", l16 / rp, l32 / rp
}'
