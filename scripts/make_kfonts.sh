#!/usr/bin/env bash
# Writes the program's engraving fonts from Debian's Hershey glyph sets (hershey-fonts-data) into
# a folder, with the acknowledgements their licence asks to travel with the data:
#   scripts/make_kfonts.sh <converter> <folder of .jhf sets> <copyright file> <output folder> <set>...
# The converter is the make_kfonts program the build makes from the text library's font writer;
# the build names the sets. Each font is named for its set and numbered from 1 in the order given.
set -euo pipefail
converter="$1"
sets="$2"
copyright="$3"
out="$4"
shift 4
faces=("$@")
[ ${#faces[@]} -gt 0 ] || { echo "make_kfonts: no glyph sets named" >&2; exit 2; }
mkdir -p "$out"
number=1
for face in "${faces[@]}"; do
  "$converter" "$sets/$face.jhf" "$out/$face.kfont.tmp" "$face" "$number"
  mv -f "$out/$face.kfont.tmp" "$out/$face.kfont"
  number=$((number + 1))
done
# The licence's two acknowledgements, word for word: its first numbered item as the copyright
# file gives it (the licence text is indented by one space, as Debian's format has it).
awk '
  /^License: hershey-license/ { inside = 1; next }
  inside && /^[^ ]/ { exit }
  inside && /^ \t*1\. / { taking = 1 }
  inside && /^ \t*2\. / { exit }
  taking { sub(/^ /, ""); print }
' "$copyright" >"$out/HERSHEY-ACKNOWLEDGEMENT.txt.tmp"
if [ ! -s "$out/HERSHEY-ACKNOWLEDGEMENT.txt.tmp" ]; then
  echo "make_kfonts: no acknowledgements found in $copyright" >&2
  rm -f "$out/HERSHEY-ACKNOWLEDGEMENT.txt.tmp"
  exit 1
fi
mv -f "$out/HERSHEY-ACKNOWLEDGEMENT.txt.tmp" "$out/HERSHEY-ACKNOWLEDGEMENT.txt"
