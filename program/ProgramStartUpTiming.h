#pragma once
// The program's start-up timed, for the benchmarks of the shell (which see no Qt header): each
// call makes the offscreen QApplication the first time (with a profile and data folders in a
// temporary folder, and every registration), then times one run and answers its milliseconds.

// The shell's start-up to its first idle pass; its end is not timed. Negative when start-up failed.
double TimeShellStartUpToFirstIdleMs();
// The floor: an empty QMainWindow shown, to its first zero-delay timer.
double TimeBareMainWindowToFirstIdleMs();

// The same as whole processes: `calvora` (beside the benchmark's folder) started offscreen with
// CALVORA_QUIT_AFTER_MS=0, to its end at its first idle pass, or with --bare-window, the same
// program showing only an empty QMainWindow. Negative when the program is missing or fails.
double TimeProgramToFirstIdleMs(bool bareWindow);

// The progress window on the real status bar: the mean microseconds of one SetPercentProgress
// (which pumps Qt's events) over count updates going from 0 to 100 %, and of one bare QCoreApplication::processEvents
// on the same window, its floor.
double TimeSetPercentProgressUs(int count);
double TimeProcessEventsUs(int count);
// The same pumps with a plain widget of the bar's size on the status bar repainted wherever the
// bar would move: what the window system asks of any repaint there, the floor of the update.
double TimePlainRepaintUs(int count);
