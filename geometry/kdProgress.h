#pragma once
// The progress object of long geometry and toolpath calculations. While one lives the application
// is busy; unless progress display is suppressed it also shows a progress window and installs the
// process-wide progress hook, through which code that holds no progress object (the Voronoi
// kernel, the offset creator) reports and learns of a cancel.
//
// Progress objects nest: a new one takes over the window and the hook, and when it ends (or
// finishes early) the window and hook of the calculation still running come back. Suppressed
// progress shows nothing and never cancels. One calculation at a time, on the user-interface
// thread; nothing here locks.

#include <string>

#include "foundation/services/AppProgress.h"

// A progress callback: the hook's user pointer and a percentage, or -1 for a step; 1 to go on, 0
// to cancel.
using kdProgressCallback = int (*)(void* user, int value);

// The process-wide progress hook of reporters that count pieces.
struct kdProgressHook {
    kdProgressCallback callback = nullptr; // none: nothing reports
    void* user = nullptr;
    int interval = 0;  // pieces between two reports
    int countdown = 0; // pieces left before the next report
    // Counts one piece when a callback is installed: once the countdown falls below 0 the callback
    // is called with -1 and the countdown restarts from the interval. False when that call answered
    // cancel.
    bool CountPiece();
};

// The hook as it stands; reporters count through it, and kdProgress installs and removes it.
kdProgressHook& GetProgressHook();

// The callback a kdProgress installs. The user pointer is the slot of the current progress window.
// Always 1 while progress display is suppressed or no window is shown; otherwise a step (value < 0)
// or the percentage goes to the window, its messages are pumped, and 0 comes back once its Cancel
// was clicked.
int ProgressCallback(void* user, int value);

class kdProgress : public utProgressBar {
public:
    // The pieces between two reports of piece-wise reporters.
    static constexpr int ReportInterval = 300;

    // Starts the busy scope and, unless display is suppressed, opens the window (moving indicator,
    // bouncing, 0 to 100) and installs ProgressCallback. Without a window the callback is still
    // installed and answers go-on.
    explicit kdProgress(const std::string& title);
    ~kdProgress() override;
    kdProgress(const kdProgress&) = delete;
    kdProgress& operator=(const kdProgress&) = delete;

    // Report through the installed callback; true when it answers go-on or none is installed.
    bool SetPercentProgress(int percent) override;
    bool StepProgress() override;
    // True once Cancel of the current window was clicked; never while display is suppressed.
    bool IsCancelled() override;
    void SetText(const std::string& text, bool redraw) override; // progress shows no text

    // Ends the busy scope and closes this object's window and hook early.
    void Finish();

    // The number of live progress objects: code that opens its own only when none runs tests it.
    static int GetNestingCount();
    // Calculations that run without visible progress set this around their work.
    static bool IsSuppressed();
    static void SetSuppressed(bool suppressed);

private:
    // Gives back the window and hook this object took, if it took them.
    void ReleaseDisplay();

    utWorkingFlag m_busy;
    bool m_holdsDisplay = false;
};
