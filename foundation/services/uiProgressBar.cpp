// The progress facade over the application's progress window.
#include "foundation/services/uiProgressBar.h"

uiProgressBar::uiProgressBar(const std::string& title, bool cancellable, bool bouncing)
    : m_bouncing(bouncing), m_cancellable(cancellable)
{
    // m_busy is declared before m_window, so it already exists while the window is being created.
    m_window = CreateProgressWindow(title, cancellable, bouncing, bouncing ? kBouncePeriodMs : 0);
}

uiProgressBar::~uiProgressBar() { Close(); }

// A missing window counts as "go on", so a loop that stops on false runs to its end without one.
bool uiProgressBar::SetPercentProgress(int percent) { return !m_window || m_window->SetPercentProgress(percent); }

bool uiProgressBar::StepProgress() { return !m_window || m_window->StepProgress(); }

bool uiProgressBar::IsCancelled() { return m_cancellable && m_window && m_window->IsCancelled(); }

void uiProgressBar::SetText(const std::string& text, bool redraw)
{
    if (m_window)
        m_window->SetText(text, redraw);
}

void uiProgressBar::Close()
{
    // The destructor comes here again after an explicit Close; resetting the empty pointer then
    // does nothing.
    m_window.reset();
    m_busy.Cancel();
}
