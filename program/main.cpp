// The program: Qt's application in the Fusion style with the Adwaita icons, the C locale for
// numbers (Qt sets the user's), every registration, then the shell's start-up, the event loop and
// the shell's end.
#include "program/ProgramMain.h"

int main(int argc, char** argv) { return RunCalvora(argc, argv); }
