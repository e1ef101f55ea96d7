#pragma once
// What the program's messages need of the application shell: closing the splash window before a
// box shows, and the program's title for captions. Until the application installs its hooks each
// answers a neutral default, so the libraries and their tests run without a window.

#include <functional>
#include <string>

struct utMessageHooks {
    std::function<void()> hideSplashScreen;   // closes the splash window when shown
    std::function<std::string()> productName; // the program's title
};

// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
utMessageHooks InstallMessageHooks(utMessageHooks hooks);

void HideSplashScreen();
std::string GetProductName(); // "Calvora" until the application installs its own
