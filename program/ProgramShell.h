#pragma once
// The program's shell: it fills the shell's services (the frame's own and the Qt services), runs
// the application object's start-up, the event loop and its end.

class QApplication;

// The program after Qt and the registrations: the exit code.
int RunProgram(QApplication& qt, int argc, char** argv);
