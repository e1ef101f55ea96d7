#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job: the examples write their
# pictures and machine files, among them the example job (example-job.kjb3d), into an output
# folder, and the program opens that job and takes a picture of its main window
# (main-window.png, the 2D view; main-window-3d.png, the 3D view; job-setup.png, the job setup
# form; model-placement.png, an imported model's placement form) a few seconds in. Without a
# display the program runs under a virtual X server (xvfb-run), or on Qt's offscreen platform
# where there is none. Every file written is
# printed. With CALVORA_SANITIZE=1 (what CI does) everything runs from the checked build
# (scripts/build.sh).
# With --window it opens the program's main window instead, at its start page, and waits for the
# program to end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
window=0
if [ "${1:-}" = "--window" ]; then
  window=1
  shift
fi
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
dir="$(cat "$root/build/.last")"
if [ "$window" = 1 ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$dir/calvora"
  fi
  exec "$dir/calvora"
fi
out="${1:-$root/build/examples-output}"
mkdir -p "$out"
"$dir/examples/calvora_examples" "$out"

job="$out/example-job.kjb3d"
picture="$out/main-window.png"
rm -f "$picture"
run=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    run=(xvfb-run -a)
  else
    export QT_QPA_PLATFORM=offscreen
  fi
fi
# Under the sanitizers the program is checked for memory errors and undefined behaviour, not leaks:
# the libraries of a desktop session (D-Bus, ICU, the GL driver, which is unloaded before the
# report can name it) keep what they allocate at start-up. The widget tests check our leaks.
if [ "${CALVORA_SANITIZE:-0}" = "1" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi
# Two pictures: the job in the 2D view with its rulers, and in the 3D view (command 32917 brings
# its tab to the front). The program's own lines go to the error stream, so that only the files
# written are printed here.
CALVORA_SCREENSHOT_COMMANDS="${CALVORA_SCREENSHOT_COMMANDS:-}" CALVORA_SCREENSHOT="$picture" CALVORA_QUIT_AFTER_MS=3000 "${run[@]}" "$dir/calvora" "$job" >&2
echo "$picture"
picture3d="$out/main-window-3d.png"
rm -f "$picture3d"
CALVORA_SCREENSHOT_COMMANDS=32917 CALVORA_SCREENSHOT="$picture3d" CALVORA_QUIT_AFTER_MS=3000 "${run[@]}" "$dir/calvora" "$job" >&2
echo "$picture3d"
# The job setup form of the open job (command 32937) in the drawing toolbox.
picturesetup="$out/job-setup.png"
rm -f "$picturesetup"
CALVORA_SCREENSHOT_COMMANDS=32937 CALVORA_SCREENSHOT="$picturesetup" CALVORA_QUIT_AFTER_MS=3000 "${run[@]}" "$dir/calvora" "$job" >&2
echo "$picturesetup"
# The tool database editor (command 33031), a modal dialog drawn over the main window.
picturetools="$out/tool-database.png"
rm -f "$picturetools"
CALVORA_SCREENSHOT_COMMANDS=33031 CALVORA_SCREENSHOT="$picturetools" CALVORA_QUIT_AFTER_MS=3000 "${run[@]}" "$dir/calvora" "$job" >&2
echo "$picturetools"
# The slice model form (command 33237) in the modelling pane, which the scale form's command
# (33228) shows first: the slicing form keeps to the pane that is shown.
pictureslice="$out/slice-model.png"
rm -f "$pictureslice"
CALVORA_SCREENSHOT_COMMANDS=33228,33237 CALVORA_SCREENSHOT="$pictureslice" CALVORA_QUIT_AFTER_MS=3000 "${run[@]}" "$dir/calvora" "$job" >&2
echo "$pictureslice"
# The modelling pane (command 33340, after 32981 selects everything): the component properties
# form on the job's component above the component tree pane.
picturemodelling="$out/modelling-pane.png"
rm -f "$picturemodelling"
CALVORA_SCREENSHOT_COMMANDS=32981,33340 CALVORA_SCREENSHOT="$picturemodelling" CALVORA_QUIT_AFTER_MS=3000 "${run[@]}" "$dir/calvora" "$job" >&2
echo "$picturemodelling"
# The clipart pane (873) in front of its dock, its folder tree on a temporary folder holding three
# copies of the example job: the saved selection goes in through a profile of this run's own.
pictureclipart="$out/clipart-pane.png"
rm -f "$pictureclipart"
clipart="$(mktemp -d)"
cp "$job" "$clipart/Bracket.kjb3d"
cp "$job" "$clipart/Panel door.kjb3d"
cp "$job" "$clipart/Sign.kjb3d"
printf '[uiLocalClipartBrowser]\nSelectedPath="%s"\n' "$clipart" >"$clipart/profile.ini"
CALVORA_PROFILE="$clipart/profile.ini" CALVORA_SCREENSHOT_PANE=873 CALVORA_SCREENSHOT="$pictureclipart" CALVORA_QUIT_AFTER_MS=4000 "${run[@]}" "$dir/calvora" "$job" >&2
rm -rf "$clipart"
echo "$pictureclipart"
# The imported model placement form (command 33211 imports a model; its open-file dialog answers
# a small STL file of this run's own, a block with a roof) in the modelling toolbox, its scene in
# the 3D view (32917).
picturemodel="$out/model-placement.png"
rm -f "$picturemodel"
model="$(mktemp -d)"
{
  echo "solid house"
  facet() {
    printf '  facet normal 0 0 0\n    outer loop\n'
    printf '      vertex %s\n      vertex %s\n      vertex %s\n' "$1" "$2" "$3"
    printf '    endloop\n  endfacet\n'
  }
  # The walls' box, 40 x 30 x 20, and a roof ridge along X 12 above it.
  facet "0 0 0" "40 30 0" "40 0 0"
  facet "0 0 0" "0 30 0" "40 30 0"
  facet "0 0 0" "40 0 0" "40 0 20"
  facet "0 0 0" "40 0 20" "0 0 20"
  facet "0 30 0" "40 30 20" "40 30 0"
  facet "0 30 0" "0 30 20" "40 30 20"
  facet "0 0 0" "0 0 20" "0 30 20"
  facet "0 0 0" "0 30 20" "0 30 0"
  facet "40 0 0" "40 30 0" "40 30 20"
  facet "40 0 0" "40 30 20" "40 0 20"
  facet "0 0 20" "40 0 20" "40 15 32"
  facet "0 0 20" "40 15 32" "0 15 32"
  facet "0 30 20" "40 15 32" "40 30 20"
  facet "0 30 20" "0 15 32" "40 15 32"
  facet "0 0 20" "0 15 32" "0 30 20"
  facet "40 0 20" "40 30 20" "40 15 32"
  echo "endsolid house"
} >"$model/house.stl"
CALVORA_SCREENSHOT_OPEN_FILE="$model/house.stl" CALVORA_SCREENSHOT_COMMANDS=32917,33211 CALVORA_SCREENSHOT="$picturemodel" CALVORA_QUIT_AFTER_MS=4000 "${run[@]}" "$dir/calvora" "$job" >&2
rm -rf "$model"
echo "$picturemodel"
