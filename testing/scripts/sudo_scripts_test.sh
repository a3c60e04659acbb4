#!/usr/bin/env bash
# run.sh and test.sh as a user meets them. Under sudo (root, SUDO_USER set;
# the test sets it as sudo would, since the machine need not have sudo) they
# build as the user who ran sudo, so the build tree and the samples stay
# theirs and a later run without sudo works in the same checkout. A user
# without the packages is told the command that installs them, and neither
# script goes on to build. The README's rootsort example runs in the
# checkout that run.sh has built.
# The user is a throwaway one made with useradd, so this runs as root only.
# Exit 77: skipped (the reason on stderr).
set -uo pipefail
source_dir=$1
[ "$(id -u)" = 0 ] || { echo "needs root, to make a throwaway user with useradd" >&2; exit 77; }
for tool in useradd userdel runuser cmake; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 77; }
done
user="tvsudo$$"
scratch=$(mktemp -d)
trap 'userdel "$user" 2>/dev/null; rm -rf "$scratch"' EXIT
useradd --no-create-home --user-group --shell /bin/sh "$user" ||
  { echo "FAIL: useradd" >&2; exit 1; }
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
as_user() { runuser -u "$user" -- "$@"; }

# The user's own checkout, without any build in it.
chmod 755 "$scratch"
mkdir "$scratch/src"
tar -C "$source_dir" --exclude=./build --exclude=./sample --exclude=./.git -cf - . |
  tar -C "$scratch/src" -xf - || { echo "FAIL: copying the sources" >&2; exit 1; }
chown -R "$user:" "$scratch/src"
cd "$scratch/src" || exit 1

# sudo ./scripts/run.sh --version: the programs built, the version shown,
# and everything made belongs to the user.
out=$(SUDO_USER="$user" ./scripts/run.sh --version 2>&1) || fail "run.sh under sudo: $out"
[[ "$out" == *1.0.0* ]] || fail "run.sh under sudo printed: $out"
[ -d build/run ] || fail "run.sh under sudo made no build/run"
not_theirs=$(find build sample ! -user "$user" 2>/dev/null | head -3)
[ -z "$not_theirs" ] || fail "not the user's after sudo: $not_theirs"
# Then ./scripts/run.sh as the user: the same tree builds and runs again.
out=$(as_user ./scripts/run.sh --version 2>&1) || fail "run.sh after the sudo run: $out"
[[ "$out" == *1.0.0* ]] || fail "run.sh after the sudo run printed: $out"
# The README's rootsort example, as written, runs there and sorts the sample.
example=$(awk '/^## Running rootsort/ { on = 1 } on && /^    / { sub(/^    /, ""); print; exit }' README.md)
[[ "$example" == *rootsort* ]] || fail "no rootsort example in the README: $example"
out=$(as_user bash -c "$example" 2>&1)
[ "$out" = 0 ] || fail "the README's '$example' printed: $out"

# A user without the packages: dpkg-query finds none of them.
mkdir "$scratch/stub"
printf '#!/bin/sh\nexit 1\n' > "$scratch/stub/dpkg-query"
chmod 755 "$scratch/stub" "$scratch/stub/dpkg-query"
rm -rf build
for script in run.sh test.sh; do
  out=$(as_user env PATH="$scratch/stub:$PATH" "./scripts/$script" 2>&1)
  code=$?
  [ "$code" = 1 ] || fail "$script without the packages: exit status $code: $out"
  [[ "$out" == *"sudo apt-get install -y --no-install-recommends cmake make g++ "* ]] ||
    fail "$script without the packages names no install command: $out"
  [[ "$out" != *"command not found"* ]] || fail "$script went on: $out"
  [ ! -e build ] || fail "$script built without the packages"
done
exit $status
