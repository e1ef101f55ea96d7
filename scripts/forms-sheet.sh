#!/usr/bin/env bash
# Writes a contact sheet of the program's forms and dialogs: each is opened on the example job by
# its command (after Select All, so that the forms that work on a selection have one), pictured as
# CALVORA_SCREENSHOT takes the program's windows, and tiled under its command id and name into one
# PNG with GraphicsMagick's montage. The runs go side by side, each with a profile and data folders
# of its own, on one virtual X server (Qt's offscreen platform where there is none). Prints the
# file written.
#   forms-sheet.sh <calvora> <example job> <sheet.png>
set -euo pipefail
program="$1"
job="$2"
sheet="$3"

# The commands that open a form or a dialog, with what the sheet calls them. The example job's
# model stands above the material's surface: a toolpath command first shows the toolpath position
# form, which places the model in the material; the command given again shows its own form (ids
# joined by commas are posted in turn, and the picture waits longer: some toolpath forms work on the
# selection as they open, and the toolbox is empty until they are done).
forms=(
  "32787 Circle" "32829 Ellipse" "32827 Rectangle" "32828 Polygon" "33155 Star" "32848 Polyline"
  "32830 Arc" "32831 Text" "33055 Auto-layout text" "33127 Measure" "33134 Wrap text" "33126 Fit vectors"
  "33613 Dimensions" "33265 Distort component" "33691 Vector boundary" "33161 Fillet" "33614 Extend"
  "33221 Fit curves" "32994 Join vectors" "33133 Block copy" "33653 Circular copy" "33144 Copy along vectors"
  "33130 Plate production" "33172 Nesting" "32867 Offset" "32925 Move" "32926 Size" "32927 Rotate"
  "32928 Mirror" "32929 Align" "33252 Trim"
  "32896,32896 Profile" "33029,33029 Pocket" "33067,33067 Drilling" "33137,33137 Quick engrave"
  "32894,32894 V-carving" "33243,33243 Fluting" "33059,33059 Texture" "33241,33241 Bevel carving"
  "33239,33239 Inlay" "33213,33213 3D roughing" "33203,33203 3D finishing"
  "33063 Toolpath tabs" "32904 Toolpath position" "33354 Toolpath tiling" "32913 Preview toolpaths"
  "32957 Toolpath summary" "32902 Save toolpaths" "33031 Tool database"
  "33175 Create shape" "33179 Two-rail sweep" "33182 Sculpt" "33227 Smooth component" "33228 Scale model"
  "33229 Triangulate model" "33237 Slice model" "33340 Component properties" "33607 Extrude"
  "33608 Add draft" "33610 Depth camera" "33689 Emboss component"
  "32937 Job setup" "33251 Options" "33603 Batch processing" "35001 Customize toolbar" "57664 About"
)

work="$(mktemp -d)"
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v Xvfb >/dev/null; then
    # A display number no other server holds.
    number=99
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
    export DISPLAY=":$number"
  else
    export QT_QPA_PLATFORM=offscreen
  fi
fi
if [ "${CALVORA_SANITIZE:-0}" = "1" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi

# One form: its picture in the work folder, named so that the sheet's tiles come in the list's order.
picture() {
  local index="$1" command="$2" name="$3"
  local home="$work/home-$command" wait=2500
  case "$command" in *,*) wait=8000 ;; esac
  mkdir -p "$home/config" "$home/data" "$home/files"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" CALVORA_PROFILE="$home/profile.ini" \
    CALVORA_DATA_DIR="$home/data/calvora" CALVORA_USER_FILES="$home/files" \
    CALVORA_SCREENSHOT_COMMANDS="32981,$command" CALVORA_SCREENSHOT="$work/$(printf %03d "$index").png" \
    CALVORA_QUIT_AFTER_MS="$wait" "$program" "$job" >"$work/$command.log" 2>&1 </dev/null || {
    echo "forms-sheet: $command ($name) did not picture itself:" >&2
    tail -n 5 "$work/$command.log" >&2
  }
  rm -rf "$home"
}
export -f picture
export program job work

jobs="$(nproc)"
[ "$jobs" -gt 6 ] && jobs=6
index=0
for entry in "${forms[@]}"; do
  index=$((index + 1))
  printf '%s\0%s\0%s\0' "$index" "${entry%% *}" "${entry#* }"
done | xargs -0 -n 3 -P "$jobs" bash -c 'picture "$0" "$1" "$2"'

# The tiles, each under its command id and name.
labelled=()
index=0
for entry in "${forms[@]}"; do
  index=$((index + 1))
  file="$work/$(printf %03d "$index").png"
  if [ -s "$file" ]; then
    labelled+=(-label "${entry%%[ ,]*} ${entry#* }" "$file")
  else
    echo "forms-sheet: no picture of ${entry}" >&2
  fi
done
mkdir -p "$(dirname "$sheet")"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -e "$font" ] || font=DejaVu-Sans
gm montage -font "$font" -pointsize 18 -background '#303848' -fill white -tile 6x -geometry 800x515+6+6 \
  "${labelled[@]}" "$sheet"
echo "$sheet"
