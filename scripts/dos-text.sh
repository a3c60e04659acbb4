#!/usr/bin/env bash
# A text for DOS from its source in the checkout: code page 437 (what it
# lacks, transliterated) and CR LF line ends. The one place DOS texts are
# made: the DOS build makes TVHELP.TXT and the package's texts with it,
# and the package, run-dos.sh and the tests take them from there.
# Usage: dos-text.sh SOURCE DOS-FILE
set -euo pipefail
iconv -f UTF-8 -t CP437//TRANSLIT < "$1" | sed 's/\r$//; s/$/\r/' > "$2.part"
mv -f "$2.part" "$2"
