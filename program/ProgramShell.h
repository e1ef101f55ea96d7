#pragma once
// The program after Qt and the registrations: the command line stays the application's (a job
// file to open, "-lang=" and the rest), with one mode of our own for the tests:
//
//     calvora --check-services [job]
//
// runs the start-up, prints every seam of the shell that is still empty after it, one a line,
// and exits 0 when there is none (1 otherwise), without entering the event loop; and
//
//     calvora --write-machine-file <file> [job]
//
// runs the start-up and writes a sample toolpath through the program's RS-274 post processor into
// the file, as saving toolpaths does in the locale the start-up left.

#include "program/ProgramMain.h"

class QApplication;

// The exit code: 0, or not 0 when start-up failed. A driver is called once the event loop runs.
int RunProgram(QApplication& qt, int argc, char** argv, const ProgramDriver& drive = {});
