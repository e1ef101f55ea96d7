#pragma once
// ShellServicesFake: the application shell of a program without windows, as one object. While it
// lives every seam the shell fills (the "shell" rows of ShellServices) holds a headless answer:
// boxes are recorded, time stands still until clock.Advance, dialogs and menus answer cancel or nothing, no key is down, no window or
// progress window is made, and the calls a test may ask after are counted. What was installed
// before comes back at its end. A test fills the whole face in one line:
//
//     testsupport::ShellServicesFake shell;
//
// The open job's seams stay the document's, the registrations' stay theirs.

#include <memory>

#include "foundation/services/ShellServices.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeClock.h"

namespace testsupport {

class ShellServicesFake {
public:
    ShellServicesFake();
    ~ShellServicesFake();
    ShellServicesFake(const ShellServicesFake&) = delete;
    ShellServicesFake& operator=(const ShellServicesFake&) = delete;

    // The boxes shown while it lives.
    RecordingMessageHandler messages;
    // The shell's clock and timers: time moves only by clock.Advance.
    FakeClock clock{1000, false};
    // What was asked of the shell.
    struct Calls {
        int modified = 0;     // the open job marked modified
        int redraws3d = 0;    // the 3D view asked to redraw
        int modalDialogs = 0; // modal dialogs run (each answered cancel)
        int popupMenus = 0;   // context menus tracked (each dismissed)
        int postedCommands = 0;
        int beeps = 0;
        int cursorReadouts3d = 0; // the 3D cursor read-out set or cleared
    } calls;

private:
    struct Headless;
    std::unique_ptr<Headless> m_headless;
    ShellServices m_replaced;
};

} // namespace testsupport
