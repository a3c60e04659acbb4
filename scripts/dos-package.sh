#!/usr/bin/env bash
# The FreeDOS package of the DOS build: TRELVOX.ZIP in the layout FreeDOS's
# package managers install, each file a DOS file (8.3 names, text in CR LF
# and code page 437):
#   APPINFO/TRELVOX.LSM   the package's description (LSM)
#   BIN/TRELVOX.COM, BIN/ROOTSORT.COM
#   BIN/TVHELP.TXT        beside the program, where TRELVOX looks for it
#   DOC/TRELVOX/TRELVOX.TXT  the user's part of the README
# Usage: dos-package.sh SOURCE-DIR DOS-BUILD-DIR VERSION
set -euo pipefail
src=$1 build=$(cd "$2" && pwd) version=$3
command -v zip >/dev/null || { echo "dos-package.sh: zip is not installed (Debian package zip)" >&2; exit 1; }

stage="$build/package"
rm -rf "$stage" "$build/TRELVOX.ZIP.part"
mkdir -p "$stage/APPINFO" "$stage/BIN" "$stage/DOC/TRELVOX"

# Text for DOS: code page 437 (what it lacks, transliterated) and CR LF.
dos_text() { iconv -f UTF-8 -t CP437//TRANSLIT | sed 's/\r$//; s/$/\r/'; }

cp "$build/TRELVOX.COM" "$build/ROOTSORT.COM" "$stage/BIN/"
dos_text < "$src/data/tvhelp.txt" > "$stage/BIN/TVHELP.TXT"

# The README from its start to the Tests section, without the commands that
# build from the sources, then the sections of rootsort and of the DOS
# programs.
awk '
  /^## / { keep = ($0 == "## Running trelvox" || $0 == "## Running rootsort" ||
                   $0 == "## The DOS programs") }
  NR == 1 || !seen_heading && !/^## / { print; next }
  /^## / { seen_heading = 1 }
  keep { print }
' "$src/README.md" | dos_text > "$stage/DOC/TRELVOX/TRELVOX.TXT"

# The date the package is made (SOURCE_DATE_EPOCH, when set, for a
# reproducible package).
# The project states no terms of copying yet.
copying="not stated"
entered=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%d)
dos_text > "$stage/APPINFO/TRELVOX.LSM" <<LSM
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
Copying-policy: $copying
End
LSM

(cd "$stage" && TZ=UTC zip -q -X -r "$build/TRELVOX.ZIP.part" APPINFO BIN DOC)
mv -f "$build/TRELVOX.ZIP.part" "$build/TRELVOX.ZIP"
