#pragma once
// The whole program's run, as main makes it: Qt's application in the Fusion style with the Adwaita
// icons, the C locale for numbers, every registration, the shell's start-up, the event loop and the
// shell's end. A driver, when given, is called once the event loop runs, with the started shell:
// the program's own tests use the real window through it as a user does.

#include <functional>

class QtShell;

using ProgramDriver = std::function<void(QtShell& shell)>;

int RunCalvora(int argc, char** argv, const ProgramDriver& drive = {});
