# Sourced by the tests that run the real program under a virtual X server: skips the test (77)
# where xvfb-run is missing, makes a fresh folder ($work, removed when the test ends) and points the
# program's profile, data folders and home into it, so that nothing of the user's is read or written.
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed"
  exit 77
fi
# Under the sanitizers the program is checked for memory errors, not leaks: the system libraries of
# the X11 platform (D-Bus, ICU, the GL driver, unloaded before the report can name it) keep what
# they allocate at start-up. The widget tests check the program's own leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CALVORA_PROFILE="$work/profile.ini" CALVORA_DATA_DIR="$work/data" CALVORA_USER_FILES="$work/user"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
