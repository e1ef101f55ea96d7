#pragma once
// The progress bar that forms, commands and scripts open around a long operation: it holds the
// application busy (utWorkingFlag) for its lifetime and shows the application's progress window
// (CreateProgressWindow) in percentage or bouncing mode. Without a window (no main window yet, a
// test) every update answers "go on" and nothing reports a cancel.

#include <memory>
#include <string>

#include "foundation/services/AppProgress.h"

class uiProgressBar : public utProgressBar {
public:
    // Percentage mode (bouncing false): a bar of 0 to 100 with the percentage after the title.
    // Bouncing mode: a bar that moves by time to and fro (a period of 5000 ms), title alone. A
    // Cancel button when cancellable.
    uiProgressBar(const std::string& title, bool cancellable, bool bouncing = false);
    ~uiProgressBar() override;
    uiProgressBar(const uiProgressBar&) = delete;
    uiProgressBar& operator=(const uiProgressBar&) = delete;

    // Each forwards to the window and answers true once it is closed.
    bool SetPercentProgress(int percent) override;
    bool StepProgress() override;
    // True only for a cancellable bar whose window reports Cancel.
    bool IsCancelled() override;
    void SetText(const std::string& text, bool redraw) override;

    // Closes the window and ends the busy scope early (before a form shows its results); the
    // object answers as above until it is destroyed.
    void Close();
    bool IsOpen() const { return m_window != nullptr; }

    // The animation time CreateProgressWindow is asked for in bouncing mode; 0 asks for a
    // percentage window.
    static constexpr int kBouncePeriodMs = 5000;

private:
    utWorkingFlag m_busy;
    std::unique_ptr<utProgressWindow> m_window;
    bool m_bouncing;
    bool m_cancellable;
};
