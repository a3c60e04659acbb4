# The Debian packages a script needs, installed when they are missing;
# sourced by run.sh, run-dos.sh, test.sh and CI.
#
#   need_packages SCRIPT STRICT PACKAGE...
#
# Run as root, it installs the packages not yet installed (apt-get update
# once, then apt-get install -y); otherwise it names them. When they are
# still missing and STRICT is 1, the script stops there; with 0 it goes on,
# and its tests that need them skip.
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
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    if apt-get update && apt-get install -y "${missing[@]}"; then return 0; fi
    echo "$script: could not install ${missing[*]}" >&2
  else
    echo "$script: not installed: ${missing[*]} (as root this script installs them)" >&2
  fi
  if [ "$strict" = 1 ]; then exit 1; fi
  return 0
}
