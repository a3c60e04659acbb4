#!/usr/bin/env bash
# The FreeDOS package of the DOS build: TRELVOX.ZIP in the layout FreeDOS's
# package managers install, each file a DOS file (8.3 names, text in CR LF
# and code page 437, as the DOS build makes them with dos-text.sh):
#   APPINFO/TRELVOX.LSM   the package's description (LSM)
#   BIN/TRELVOX.COM, BIN/ROOTSORT.COM
#   BIN/TVHELP.TXT        beside the program, where TRELVOX looks for it
#   DOC/TRELVOX/TRELVOX.TXT  how to run the programs under DOS
#   DOC/TRELVOX/LICENSE.TXT  the terms of copying (MIT)
#   DOC/TRELVOX/CHANGES.TXT  the releases
# zipped as FreeDOS asks (zip -9 -r -k: DOS names and attributes).
# Usage: dos-package.sh SOURCE-DIR DOS-BUILD-DIR VERSION
set -euo pipefail
src=$1 build=$(cd "$2" && pwd) version=$3
command -v zip >/dev/null || { echo "dos-package.sh: zip is not installed (Debian package zip)" >&2; exit 1; }

stage="$build/package"
rm -rf "$stage" "$build/TRELVOX.ZIP.part"
mkdir -p "$stage/APPINFO" "$stage/BIN" "$stage/DOC/TRELVOX"

cp "$build/TRELVOX.COM" "$build/ROOTSORT.COM" "$build/TVHELP.TXT" "$stage/BIN/"
cp "$build/TRELVOX.TXT" "$build/LICENSE.TXT" "$build/CHANGES.TXT" "$stage/DOC/TRELVOX/"

# The date the package is made (SOURCE_DATE_EPOCH, when set, for a
# reproducible package).
entered=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%d)
"$src/scripts/dos-text.sh" /dev/stdin "$stage/APPINFO/TRELVOX.LSM" <<LSM
Begin3
Title:          TRELVOX
Version:        $version
Entered-date:   $entered
Description:    Full-screen editor of absolute disk sectors, and ROOTSORT,
                which compacts and sorts the root directory of a 1.44 MB floppy
Keywords:       disk, sector, editor, hex, floppy, directory, sort
Author:         the trelvox developers
Maintained-by:  the trelvox developers
Primary-site:
Platforms:      DOS
Copying-policy: MIT
End
LSM

(cd "$stage" && TZ=UTC zip -q -X -9 -r -k "$build/TRELVOX.ZIP.part" APPINFO BIN DOC)
mv -f "$build/TRELVOX.ZIP.part" "$build/TRELVOX.ZIP"
