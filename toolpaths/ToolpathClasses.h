#pragma once
// The stored classes of the toolpath model (toolpaths, their parameter records, panels and
// templates), with those of the libraries below it, made known by name to the archive; it also
// installs the toolpath-order optimiser. The calculations and the output register theirs through
// RegisterCalcClasses and RegisterOutputClasses, which call this. Calling it again does nothing.

void RegisterToolpathClasses();
