/*
 * Keeps one process-wide state that progress objects share: a nesting count, the current window
 * slot, the hook and a stack of displays. Constructing an object saves the slot and hook in a new
 * display before replacing them; finishing or destroying it puts them back. Reports go through the
 * hook to ProgressCallback, which reads the slot, so they reach whichever window is current at
 * that moment.
 */
#include "geometry/kdProgress.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// What a displaying progress object took over, with what was there before it.
struct Display {
    const kdProgress* owner;
    std::unique_ptr<utProgressWindow> window;
    utProgressWindow* savedWindow;
    kdProgressHook savedHook;
};

struct ProgressState {
    int nesting = 0;
    utProgressWindow* window = nullptr; // the current-window slot
    kdProgressHook hook;
    bool suppressed = false;
    std::vector<Display> displays; // oldest first
};

ProgressState& State()
{
    static ProgressState state;
    return state;
}

bool Report(int value)
{
    // Only an answer of exactly 1 means go on here, while CountPiece accepts any non-zero answer.
    const kdProgressHook& hook = State().hook;
    return !hook.callback || hook.callback(hook.user, value) == 1;
}

} // namespace

bool kdProgressHook::CountPiece()
{
    // With countdown 0 and interval 300 the first piece reports at once, the next 300 pass
    // silently and the 302nd reports again.
    if (!callback || --countdown >= 0)
        return true;
    countdown = interval;
    return callback(user, -1) != 0;
}

kdProgressHook& GetProgressHook() { return State().hook; }

int ProgressCallback(void* user, int value)
{
    if (State().suppressed || !user)
        return 1;
    utProgressWindow* window = *static_cast<utProgressWindow**>(user);
    if (!window)
        return 1;
    if (value < 0)
        window->Step();
    else
        window->SetPercentProgress(value);
    window->PumpMessages();
    return window->IsCancelled() ? 0 : 1;
}

kdProgress::kdProgress(const std::string& title)
{
    ProgressState& state = State();
    if (state.suppressed) {
        // Only the count changes, so m_holdsDisplay stays false and the destructor restores
        // nothing, even if suppression has ended by then.
        ++state.nesting;
        return;
    }
    std::unique_ptr<utProgressWindow> window = CreateProgressWindow(title, true, true, 2000);
    if (window) {
        window->SetRange(0, 100, 1, false, true);
        window->SetPosition(0, true);
    }
    ++state.nesting;
    Display display{this, std::move(window), state.window, state.hook};
    state.window = display.window.get();
    state.hook = {&ProgressCallback, &state.window, ReportInterval, 0};
    state.displays.push_back(std::move(display));
    m_holdsDisplay = true;
}

kdProgress::~kdProgress()
{
    // Finish leaves the count alone, so a finished object still counts as live until destroyed.
    --State().nesting;
    m_busy.Cancel();
    ReleaseDisplay();
}

void kdProgress::ReleaseDisplay()
{
    if (!m_holdsDisplay)
        return;
    // Cleared first, so the destructor after Finish does not release twice.
    m_holdsDisplay = false;
    ProgressState& state = State();
    auto it = std::find_if(state.displays.begin(), state.displays.end(),
                           [this](const Display& display) { return display.owner == this; });
    if (it == state.displays.end())
        return;
    // The newest display gives the slot and hook back; an older one ending early hands what it
    // saved to the display that replaced it, so that the newer one restores past it.
    auto next = std::next(it);
    if (next == state.displays.end()) {
        state.window = it->savedWindow;
        state.hook = it->savedHook;
    } else {
        next->savedWindow = it->savedWindow;
        next->savedHook = it->savedHook;
    }
    // Erasing destroys the window, so the slot and the newer display's saved pointer must be off
    // it by now.
    state.displays.erase(it);
}

bool kdProgress::SetPercentProgress(int percent) { return Report(percent); }

bool kdProgress::StepProgress() { return Report(-1); }

bool kdProgress::IsCancelled()
{
    const ProgressState& state = State();
    return state.nesting > 0 && !state.suppressed && state.window && state.window->IsCancelled();
}

void kdProgress::SetText(const std::string&, bool) {}

void kdProgress::Finish()
{
    m_busy.Cancel();
    ReleaseDisplay();
}

int kdProgress::GetNestingCount() { return State().nesting; }

bool kdProgress::IsSuppressed() { return State().suppressed; }

void kdProgress::SetSuppressed(bool suppressed) { State().suppressed = suppressed; }
