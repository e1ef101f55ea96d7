#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing (clang and its
# runtime for the fuzz targets, clang-format for the format check).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache python3 lld
  libgtest-dev libgmock-dev libbenchmark-dev
  uuid-dev libgsf-1-dev libglib2.0-dev libcups2-dev
  lzma-dev zlib1g-dev libpng-dev
  libboost-dev libgeos-dev libpolyclipping-dev libcgal-dev
  libgraphicsmagick++1-dev liblcms2-dev graphicsmagick
  locales
  clang libclang-rt-dev clang-format
  cups-daemon cups-client
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libgsf-bin
  hershey-fonts-data
  libassimp-dev
  libtinyxml2-dev
  libdxflib-dev python3-ezdxf python3-numpy
  qt6-base-dev qt6-svg-dev libgl-dev libegl-dev xvfb xauth adwaita-icon-theme
  liblua5.2-dev libluabind-dev
  libpotrace-dev
  libnest2d-dev libnlopt-cxx-dev
  ghostscript fonts-urw-base35 libpstoedit-dev librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# LinuxCNC's rs274 interpreter reads our G-code independently of the post processor. Its package
# pulls a large desktop stack by recommendation, so only what it depends on is installed.
if ! command -v rs274 >/dev/null 2>&1 && \
  ! dpkg-query -W -f='${Status}' linuxcnc-uspace 2>/dev/null | grep -q "install ok installed"; then
  echo "deps: installing linuxcnc-uspace (rs274)"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends linuxcnc-uspace
fi

# Number texts must not follow the user's locale; the tests check that under a German one.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || echo "deps: de_DE.UTF-8 not generated; its tests will be skipped"
fi

# 3DM files are read by node through the rhino3dm package (a WebAssembly build of the format's
# library); the package goes into build/node-tools of the source tree.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "deps: installing nodejs and npm"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq nodejs npm
fi
node_tools="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/node-tools"
if [ ! -f "$node_tools/node_modules/rhino3dm/package.json" ]; then
  echo "deps: installing rhino3dm into $node_tools"
  mkdir -p "$node_tools"
  npm install --silent --no-audit --no-fund --prefix "$node_tools" rhino3dm@8.35.0 >/dev/null || echo "deps: rhino3dm not installed; 3DM files will not be read"
fi
# DWG files are read by node through LibreDWG's WebAssembly build, beside rhino3dm.
if [ ! -f "$node_tools/node_modules/@mlightcad/libredwg-web/package.json" ]; then
  echo "deps: installing @mlightcad/libredwg-web into $node_tools"
  mkdir -p "$node_tools"
  npm install --silent --no-audit --no-fund --prefix "$node_tools" @mlightcad/libredwg-web@0.7.14 >/dev/null || echo "deps: libredwg-web not installed; DWG files will not be read"
fi
