# shellcheck shell=bash
# The Debian packages a script needs, installed when they are missing;
# sourced by run.sh, run-dos.sh, test.sh and CI.
#
#   need_packages SCRIPT STRICT PACKAGE...
#
# Run as root, it installs the packages not yet installed (apt-get update
# once, then apt-get install without the recommended extras: each script
# names all it needs). When that fails and STRICT is 1, the script stops
# there; with 0 it goes on, and its tests that need them skip. Run as
# another user, it prints the command that installs them and stops the
# script, which cannot go on without them.
#
# Under sudo (root, with SUDO_USER naming the user who ran it) the packages
# are installed as root and then the script starts again as that user, so
# that what it builds and makes in the checkout stays theirs.
need_packages() {
  local script=$1 strict=$2
  shift 2
  command -v dpkg-query >/dev/null || return 0
  local installed pkg missing=()
  installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null |
               awk '/ install ok installed$/ { printf "%s ", $1 }' || true) "
  for pkg in "$@"; do
    [[ "$installed" == *" $pkg "* ]] || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "$script: not installed: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "(or run this script as root, or with sudo, and it installs them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; then return 0; fi
  echo "$script: could not install ${missing[*]}" >&2
  if [ "$strict" = 1 ]; then exit 1; fi
  return 0
}

# The user who ran this script through sudo, when that is not root; else "".
sudo_user() {
  if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] &&
     id -u "$SUDO_USER" >/dev/null 2>&1; then
    echo "$SUDO_USER"
  fi
}

# as_sudo_user SCRIPT ARG...: under sudo, the script again as the user who
# ran sudo (its packages are in place by now); otherwise nothing happens
# and the caller goes on.
as_sudo_user() {
  local user
  user=$(sudo_user)
  [ -n "$user" ] || return 0
  exec runuser -u "$user" -- "$@"
}
