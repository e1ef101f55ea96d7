#pragma once
// The application's main window as the libraries see it: the parent of their message boxes and
// the window a long operation disables. Until the application installs its hooks there is no
// window and enabling one does nothing.

#include <functional>

#include "platform/WindowHandle.h"

struct utWindowHooks {
    std::function<WindowHandle()> mainWindow;                           // the main window, or null
    std::function<void(WindowHandle window, bool enable)> enableWindow; // enables or disables a window
};

// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
utWindowHooks InstallWindowHooks(utWindowHooks hooks);

WindowHandle GetMainWindow(); // null until the application installs one
// Enables or disables a window through the installed hook; nothing for a null window.
void EnableAppWindow(WindowHandle window, bool enable);
