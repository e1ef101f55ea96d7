#!/usr/bin/env bash
# The layer check fails on each kind of breach it holds: a copy of the tree's layer rules is run over
# a scratch repository holding one planted file at a time, which must fail and be named; the same
# repository with an allowed include (or a seam the table of seams lists, or a settings key spelled
# once) in its place must pass.
set -euo pipefail
script="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
cd "$tree"
git init -q .
mkdir -p document view2d view2d/nest output/forms toolpaths calc app/qt view3d/gl program geometry testsupport/shell \
  scripting import forms/toolpath forms/drawing forms/modelling forms/misc app/qt/tests app/tests testsupport/qt
printf '#pragma once\nstruct kcGuideLine;\n' >view2d/kcGuideLine.h
printf '#pragma once\nstruct ToolpathSaveForm;\n' >output/forms/ToolpathSaveForm.h
printf '#pragma once\nstruct MainWindow;\n' >app/qt/MainWindow.h
printf '#pragma once\nstruct triModel;\n' >calc/triModel.h
printf '#pragma once\n' >document/KorvaneCadDoc.h
printf '#pragma once\n// Private to toolpaths/ and output/: the byte layout.\nstruct mcMoveBuffer;\n' >toolpaths/mcMoveBuffer.h
printf '#pragma once\nstruct ShellServicesFake;\n' >testsupport/shell/ShellServicesFake.h
printf '#pragma once\nstruct MatchesGolden;\n' >testsupport/qt/QtTestSupport.h
printf '#pragma once\n' >testsupport/TestEnvironment.h
printf '#pragma once\nstruct kcdImporter;\n' >import/kcdImporter.h
printf '#pragma once\nstruct TpForm;\n' >forms/toolpath/TpForm.h
printf '#pragma once\nstruct DrawForm;\n' >forms/drawing/DrawForm.h
# A settings key read here; a set of it anywhere else spells it twice.
printf 'bool Shown() { return ProfileGetBool("S", "Shared", true); }\n' >view2d/kcSnapRead.cpp
# The table of seams names one seam.
printf 'const char* seams[] = {"InstallListedHooks"};\n' >app/ShellSeamTable.cpp

# Each case: the file planted, what it holds, and whether the check must refuse it.
cases=(
  "document/KorvaneCadDoc.cpp|#include \"view2d/kcGuideLine.h\"|refuse"
  "view2d/kcGuideLine.cpp|#include \"document/KorvaneCadDoc.h\"|accept"
  "toolpaths/mcToolpath.cpp|#include \"calc/triModel.h\"|refuse"
  "view2d/kcSnapGrid.cpp|#include <QWidget>|refuse"
  "app/qt/MainWindow.cpp|#include <QWidget>|accept"
  "program/main.cpp|#include <QApplication>|accept"
  "output/mcToolpathSaveRoutes.cpp|#include \"output/forms/ToolpathSaveForm.h\"|refuse"
  "output/forms/ToolpathSaveForm.cpp|#include \"output/forms/ToolpathSaveForm.h\"|accept"
  "app/KorvaneApp.cpp|#include \"app/qt/MainWindow.h\"|refuse"
  "program/main2.cpp|#include \"app/qt/MainWindow.h\"|accept"
  "view3d/k3dGraphicsView.cpp|#include <GL/gl.h>|refuse"
  "view3d/gl/k3dRenderer.cpp|#include <GL/gl.h>|accept"
  "app/qt/GlFrame.cpp|#include <EGL/egl.h>|refuse"
  "output/mcSampleToolpath.cpp|#include \"toolpaths/mcMoveBuffer.h\"|accept"
  "output/forms/CSimulationForm.cpp|#include \"toolpaths/mcMoveBuffer.h\"|refuse"
  "calc/mcToolpathProjector.cpp|#include \"toolpaths/mcMoveBuffer.h\"|refuse"
  "testsupport/shell/ShellServicesFake.cpp|#include \"document/KorvaneCadDoc.h\"|accept"
  "testsupport/TestEnvironment.cpp|#include \"document/KorvaneCadDoc.h\"|refuse"
  "testsupport/FreshProfile.h|#include \"testsupport/shell/ShellServicesFake.h\"|refuse"
  "geometry/kdListed.h|Hooks InstallListedHooks(Hooks hooks);|accept"
  "geometry/kdUnlisted.h|Hooks InstallUnlistedHooks(Hooks hooks);|refuse"
  "geometry/kdStatic.h|    static Hooks* InstallStaticHooks(Hooks* hooks);|refuse"
  "geometry/kdCaller.h|    InstallUnlistedHooks(hooks);|accept"
  "scripting/gsLuaState.cpp|#include <lua5.4/lua.h>|accept"
  "document/kcdScript.cpp|#include <lua.h>|refuse"
  "app/qt/ScriptConsole.cpp|#include \"luabind/luabind.hpp\"|refuse"
  "import/kcdDxfReader.cpp|#include <dxflib/dl_dxf.h>|accept"
  "document/kcdDxf.cpp|#include <dxflib/dl_dxf.h>|refuse"
  "import/kcdPsReader.cpp|#include <pstoedit/pstoedit.h>|accept"
  "app/kcdPs.cpp|#include <pstoedit.h>|refuse"
  "view2d/nest/LibNest2dKit.cpp|#include <libnest2d/libnest2d.hpp>|accept"
  "view2d/nestJob.cpp|#include <libnest2d/libnest2d.hpp>|refuse"
  "forms/toolpath/TpImport.cpp|#include \"import/kcdImporter.h\"|accept"
  "forms/drawing/DrawForm.cpp|#include \"forms/toolpath/TpForm.h\"|accept"
  "forms/modelling/ModelForm.cpp|#include \"forms/drawing/DrawForm.h\"|accept"
  "forms/toolpath/TpForm.cpp|#include \"forms/drawing/DrawForm.h\"|refuse"
  "import/kcdForms.cpp|#include \"forms/toolpath/TpForm.h\"|refuse"
  "forms/misc/Form.cpp|#include \"document/KorvaneCadDoc.h\"|refuse"
  "app/qt/tests/test_FormWindow.cpp|#include \"testsupport/qt/QtTestSupport.h\"|accept"
  "testsupport/qt/QtTestMain.cpp|#include \"testsupport/TestEnvironment.h\"|accept"
  "app/tests/test_App.cpp|#include \"testsupport/qt/QtTestSupport.h\"|refuse"
  "forms/drawing/DrawKeys.cpp|void f() { ProfileSetInt(\"S\", \"Count\", 1); n = ProfileGetInt(\"S\", \"Count\", 0); }|refuse"
  "forms/drawing/DrawKeys.cpp|void f() { ProfileSetInt(\"S\", \"Count\", 1); n = ProfileGetInt(\"S\", \"Width\", 0); }|accept"
  "forms/drawing/DrawWalk.cpp|template <class W> void f(W& walk) { walk.Int(\"Count\", n, 4); }|accept"
  "view2d/kcSnapWrite.cpp|void Keep(bool on) { ProfileSetBool(\"S\", \"Shared\", on); }|refuse"
  "app/uiClipartBrowser.cpp|void f() { ProfileSetInt(\"S\", \"Size\", 1); n = ProfileGetInt(\"S\", \"Size\", 0); }|refuse"
  "app/tests/test_Keys.cpp|TEST(K, K) { ProfileSetInt(\"S\", \"Count\", 1); ProfileGetInt(\"S\", \"Count\", 0); }|accept"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file text expect <<<"$entry"
  printf '%s\n' "$text" >"$file"
  if out="$(bash "$script" "$tree" 2>&1)"; then
    if [ "$expect" = refuse ]; then
      echo "the planted '$text' in $file passed the layer check"
      exit 1
    fi
  else
    if [ "$expect" = accept ]; then
      echo "the layer check refused '$text' in $file: $out"
      exit 1
    fi
    case "$out" in
    *"$file:1"*) ;;
    *) echo "the layer check failed without naming the planted '$text' in $file: $out"; exit 1 ;;
    esac
  fi
  rm "$file"
done
echo "${#cases[@]} planted includes, seams and settings keys each refused or accepted as the layers say"
