#!/usr/bin/env bash
# The Debian package of this build (cpack -G DEB): both programs, the help
# text, the compressed man pages, the copyright file and the changelog
# under /usr, the libraries the programs link among its dependencies;
# lintian finds no error in it but the maintainer's contact, which needs an
# address the project does not have (where lintian is installed); unpacked
# into a scratch root with dpkg -x, the trelvox there starts.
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
debs=("$scratch"/out/trelvox_*.deb)
deb=${debs[0]}
[ -e "$deb" ] || { cat "$scratch/cpack.log" >&2; echo "FAIL: no .deb" >&2; exit 1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort | xargs)
[ "$files" = "./usr/bin/rootsort ./usr/bin/trelvox ./usr/share/doc/trelvox/changelog.gz ./usr/share/doc/trelvox/copyright ./usr/share/man/man1/rootsort.1.gz ./usr/share/man/man1/trelvox.1.gz ./usr/share/trelvox/tvhelp.txt" ] ||
  fail "the package holds: $files"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6; do
  [[ ", $depends" == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package Version | xargs)" = "Package: trelvox Version: 1.0.0" ] ||
  fail "control: $(dpkg-deb -f "$deb" Package Version)"

if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags malformed-contact "$deb" > "$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian"; }
else
  echo "lintian is not installed: the package is not checked by it" >&2
fi

dpkg -x "$deb" "$scratch/root" || fail "dpkg -x"
copyright="$scratch/root/usr/share/doc/trelvox/copyright"
grep -q "^License: MIT$" "$copyright" || fail "the copyright file names no MIT licence"
grep -qF "Copyright (c) 2026 the trelvox authors" "$copyright" || fail "the copyright file names no holder"
cmp -s <(tail -n +6 "$copyright") "$(dirname "$0")/../../LICENSE" || fail "the copyright file does not end with LICENSE"
[ "$(gzip -dc "$scratch/root/usr/share/doc/trelvox/changelog.gz" | head -1)" = "trelvox (1.0.0) stable; urgency=medium" ] ||
  fail "the changelog does not start with this release"
version=$(cd / && "$scratch/root/usr/bin/trelvox" --version 2>&1) || fail "trelvox --version: $version"
[[ "$version" == *1.0.0* ]] || fail "trelvox --version said: $version"
cmp -s "$scratch/root/usr/share/trelvox/tvhelp.txt" "$(dirname "$0")/../../data/tvhelp.txt" ||
  fail "the help text differs from data/tvhelp.txt"
exit $status
