#!/usr/bin/env bash
# The layer check fails on an include that points up a layer: a copy of the tree's layer rules, run
# over a scratch repository whose document/ includes view2d/, must fail and name the file; the same
# repository without the include must pass.
set -euo pipefail
script="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q .
mkdir -p document view2d
printf '#pragma once\nstruct kcGuideLine;\n' >view2d/kcGuideLine.h
printf '#include "view2d/kcGuideLine.h"\n' >document/KorvaneCadDoc.cpp
if out="$(bash "$script" "$tree" 2>&1)"; then
  echo "the planted include of view2d/ from document/ passed the layer check"
  exit 1
fi
case "$out" in
*document/KorvaneCadDoc.cpp:1*) ;;
*) echo "the layer check failed without naming the planted include: $out"; exit 1 ;;
esac
printf '#include "document/KorvaneCadDoc.h"\n' >view2d/kcGuideLine.cpp
printf '#pragma once\n' >document/KorvaneCadDoc.h
printf '// no includes\n' >document/KorvaneCadDoc.cpp
bash "$script" "$tree" >/dev/null
echo "planted include refused, downward include accepted"
