#!/usr/bin/env bash
# The Debian package of this build (cpack -G DEB): both programs, the help
# text and the man pages under /usr, the libraries the programs link among
# its dependencies; unpacked into a scratch root with dpkg -x, the trelvox
# there starts.
# Exit 77: skipped (the reason on stderr).
set -uo pipefail
build_dir=$1
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (Debian package dpkg-dev)" >&2; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$(ls "$scratch"/out/trelvox_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$scratch/cpack.log" >&2; echo "FAIL: no .deb" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort | xargs)
[ "$files" = "./usr/bin/rootsort ./usr/bin/trelvox ./usr/share/man/man1/rootsort.1 ./usr/share/man/man1/trelvox.1 ./usr/share/trelvox/tvhelp.txt" ] ||
  fail "the package holds: $files"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6; do
  [[ ", $depends" == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package Version | xargs)" = "Package: trelvox Version: 1.0.0" ] ||
  fail "control: $(dpkg-deb -f "$deb" Package Version)"

dpkg -x "$deb" "$scratch/root" || fail "dpkg -x"
version=$(cd / && "$scratch/root/usr/bin/trelvox" --version 2>&1) || fail "trelvox --version: $version"
[[ "$version" == *1.0.0* ]] || fail "trelvox --version said: $version"
cmp -s "$scratch/root/usr/share/trelvox/tvhelp.txt" "$(dirname "$0")/../../data/tvhelp.txt" ||
  fail "the help text differs from data/tvhelp.txt"
exit $status
