#pragma once
// Long operations as the application sees them: the progress interface they poll and report
// through, and the scope that marks the application busy while one runs.

#include <string>

#include "platform/WindowHandle.h"

// The progress interface of long operations. Each call answers false when the user cancelled.
class utProgressBar {
public:
    virtual ~utProgressBar();
    virtual bool SetPercentProgress(int percent) = 0;
    virtual bool StepProgress() = 0;
    virtual bool IsCancelled() = 0;
    virtual void SetText(const std::string& text, bool redraw) = 0;
};

// The application's count of running long operations; above zero the user interface refuses commands.
int GetWorkingCount();

// Scope of a long operation: sets the caller's flag, disables the window and raises the working
// count; Cancel (run by the destructor too) undoes all three, once.
class utWorkingFlag {
public:
    explicit utWorkingFlag(bool* flag = nullptr, WindowHandle window = nullptr);
    ~utWorkingFlag();
    utWorkingFlag(const utWorkingFlag&) = delete;
    utWorkingFlag& operator=(const utWorkingFlag&) = delete;
    void Cancel();

private:
    bool* m_flag;
    WindowHandle m_window;
    bool m_active = true;
};
