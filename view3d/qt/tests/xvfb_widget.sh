#!/usr/bin/env bash
# The 3D view's widget tests that need a real display, under a virtual X server on Qt's X platform.
# Skipped (77) where xvfb-run is missing.
# Usage: xvfb_widget.sh <view3d_qt_tests>
set -euo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed"
  exit 77
fi
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../../../program/tests" && pwd)/xcb-platform.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
CALVORA_TEST_XVFB=1 QT_QPA_PLATFORM=xcb xvfb-run -a "$1" --gtest_filter='*Xvfb*'
