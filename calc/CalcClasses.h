#pragma once
// The stored classes of the toolpath calculations (raster spans, drill banks and their previews,
// imported models and their tabs and side data), with those of the toolpath model below them, made
// known by name to the archive; it also installs the projected-toolpath maker and the editing
// dialogs of the calculated kinds. Calling it again does nothing.

void RegisterCalcClasses();
