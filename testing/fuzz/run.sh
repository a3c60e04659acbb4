#!/bin/bash
# Builds the fuzz targets and gives each a short run from its seeds.
#   testing/fuzz/run.sh [seconds]    (default 20 seconds a target)
# The seeds in corpus/<name>/ are only read: each run works on a copy in a
# scratch directory, so new inputs never reach the tree. An input that
# crashes a target is kept under build/fuzz/crashes/ and the script fails.
set -u
seconds=${1:-20}
case $seconds in '' | *[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;; esac

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root" || exit 1
cmake --preset fuzz >/dev/null || exit 1
cmake --build --preset fuzz -j"$(nproc)" >/dev/null || {
    cmake --build --preset fuzz -j1; exit 1; }

bin_dir=build/fuzz/testing/fuzz
crash_dir=$root/build/fuzz/crashes
mkdir -p "$crash_dir"
# In memory where the machine allows: the targets' own files go here too.
scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp"
export TMPDIR=$scratch/tmp

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The targets run side by side, at most one a core; their reports follow
# in name order.
cores=$(nproc)
failed=()
targets=()
for source in testing/fuzz/*_fuzz.cpp; do
    target=$(basename "$source" .cpp)
    name=${target%_fuzz}
    if [ ! -x "$bin_dir/$target" ]; then
        echo "$target: not built" >&2; failed+=("$target"); continue
    fi
    work=$scratch/$name
    mkdir -p "$work"
    if [ -d "testing/fuzz/corpus/$name" ]; then
        cp -R "testing/fuzz/corpus/$name/." "$work/"
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n; done
    (
        "$bin_dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$crash_dir/$name-" "$work" \
            >"$scratch/$name.log" 2>&1
        echo $? >"$scratch/$name.status"
    ) &
    targets+=("$target")
done
wait

for target in "${targets[@]}"; do
    name=${target%_fuzz}
    log=$scratch/$name.log
    status=$(cat "$scratch/$name.status")
    echo "== $target, $seconds s"
    # A target's own notes start with its name.
    stats='number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb'
    grep -E "^($target: |stat::($stats):)" "$log" | sed 's/^/   /'
    if [ "$status" -ne 0 ]; then
        echo "$target: FAILED (exit $status)" >&2
        tail -n 60 "$log" >&2
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: failed: ${failed[*]}; inputs in $crash_dir" >&2
    exit 1
fi
echo "fuzz: all targets ran clean"
