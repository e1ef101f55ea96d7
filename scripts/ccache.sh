# Sourced by build.sh and fuzz.sh: the compiler cache, when ccache is there. Sets `launcher` to the
# CMake arguments that use it.
#
# The cache lives outside the checkout (the user's CCACHE_DIR or ccache's own folder), so that a
# fresh clone, as CI makes on the same machine, finds the last clone's results; paths under the
# checkout are hashed relative to it and the build folder is not hashed, so clones at other paths
# share hits (a Debug object from another clone then names that clone's build folder in its debug
# information; only sanitizer reports show it).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=1
  if [ -z "${CCACHE_DIR:-}" ]; then
    CCACHE_DIR="$(ccache -k cache_dir 2>/dev/null || true)"
    case "$CCACHE_DIR" in
    "" | "$root" | "$root"/*) CCACHE_DIR="/var/tmp/ccache-$(id -u)" ;;
    esac
    export CCACHE_DIR
  fi
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
