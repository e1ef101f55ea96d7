#pragma once
// Timings of the font list for the benchmarks, without Qt in the header: the list's Fill and first
// opening, and its floor (the system's families, each measured once). Both need a QApplication:
// one is made offscreen on first call when none exists. They are defined with the widget, in the
// shell's widget library (calvora_app_qt), which a caller links.

// Fill and first opening of a font list at font height 25; families: how many it listed.
double TimeFontListFillAndOpenMs(int& families);
// QFontDatabase::families() and one QFontMetrics of each family; families: how many.
double TimeFontFamiliesFloorMs(int& families);
