#pragma once
// The application's main window as the libraries see it: the parent of their message boxes and
// the window a long operation disables. Until the application installs its hooks there is no
// window and enabling one does nothing.

#include <functional>

#include "platform/WindowHandle.h"

struct utWindowHooks {
    std::function<WindowHandle()> mainWindow;                           // the main window, or null
    std::function<void(WindowHandle window, bool enable)> enableWindow; // enables or disables a window
    std::function<void(int command)> postCommand;                       // queues a command message to the main window
};

// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
utWindowHooks InstallWindowHooks(utWindowHooks hooks);

WindowHandle GetMainWindow(); // null until the application installs one
// Enables or disables a window through the installed hook; nothing for a null window.
void EnableAppWindow(WindowHandle window, bool enable);
// Queues a command to the main window; false (nothing posted) while there is no main window.
bool PostMainWindowCommand(int command);

// The main window's toolpath toolbox, which the simulation's step mode enables again around each
// step while the busy state has it disabled.
struct utToolboxHooks {
    std::function<void(bool enable)> enableToolpathToolbox;
};

// Replaces the installed hooks and returns the old ones.
utToolboxHooks InstallToolboxHooks(utToolboxHooks hooks);
// Enables or disables the toolpath toolbox window; nothing until the application installs the hook.
void EnableToolpathToolbox(bool enable);
