#!/usr/bin/env bash
# Writes the picture fixtures of the image tests into testdata/pictures/ with outside tools, so
# that the files are as other programs write them: GraphicsMagick (gm, of Debian's graphicsmagick)
# and gifsicle.
#   scripts/make_picture_fixtures.sh [output folder]   (default: testdata/pictures)
#
# gif-transparent-0.gif, gif-transparent-2.gif, gif-opaque.gif: a 4 x 2 GIF whose left half is
#   red, its right half blue above white, with the colour map red, blue, white, black in that
#   order; the first with index 0 (red) transparent, the second index 2 (white), the third none.
# cmyk.jpg, cmyk-profile.jpg: a 16 x 8 RGB picture (dark blue, orange, a grey ramp) turned into a
#   CMYK JPEG by gm convert -colorspace CMYK; the second also carries a CMYK ICC profile
#   (ghostscript's ps_cmyk.icc), as pictures from print workflows do.
set -euo pipefail
out="${1:-$(dirname "$0")/../testdata/pictures}"
for tool in gm gifsicle; do
  command -v "$tool" >/dev/null || { echo "make_picture_fixtures: $tool is missing" >&2; exit 2; }
done
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/halves.xpm" <<'XPM'
/* XPM */
static char *halves[] = {
"4 2 3 1",
"r c #FF0000",
"b c #0000FF",
"w c #FFFFFF",
"rrbb",
"rrww"
};
XPM
printf '255 0 0\n0 0 255\n255 255 255\n0 0 0\n' >"$scratch/map.txt"
gm convert "$scratch/halves.xpm" "$scratch/halves.gif"
gifsicle --use-colormap="$scratch/map.txt" "$scratch/halves.gif" -o "$out/gif-opaque.gif"
gifsicle --transparent=0 "$out/gif-opaque.gif" -o "$out/gif-transparent-0.gif"
gifsicle --transparent=2 "$out/gif-opaque.gif" -o "$out/gif-transparent-2.gif"

# Dark blue and orange blocks over a grey ramp: colours whose negatives are far from them.
gm convert -size 16x4 xc:'#060618' -size 16x2 xc:'#F08020' -size 16x2 gradient:black-white -append \
  "$scratch/colours.ppm"
gm convert "$scratch/colours.ppm" -colorspace CMYK -quality 95 "$out/cmyk.jpg"
profile=/usr/share/color/icc/ghostscript/ps_cmyk.icc
if [ -r "$profile" ]; then
  gm convert "$scratch/colours.ppm" -colorspace CMYK -quality 95 -profile "$profile" "$out/cmyk-profile.jpg"
fi
