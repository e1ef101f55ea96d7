#pragma once
// A progress window that reports Cancel once it has been stepped a number of times, for tests of
// long operations that must stop there; it counts its steps into the caller's counter.

#include <memory>
#include <string>

#include "foundation/services/AppProgress.h"

namespace testsupport {

class CancellingProgressWindow : public utProgressWindow {
public:
    CancellingProgressWindow(int* steps, int cancelAt) : m_steps(steps), m_cancelAt(cancelAt) {}
    bool SetPercentProgress(int) override { return !IsCancelled(); }
    bool StepProgress() override
    {
        ++*m_steps;
        return !IsCancelled();
    }
    bool IsCancelled() override { return *m_steps >= m_cancelAt; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override { StepProgress(); }
    void PumpMessages() override {}

    // The hooks that make every progress window one of these.
    static utProgressWindowHooks Hooks(int* steps, int cancelAt)
    {
        return {[steps, cancelAt](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
            return std::make_unique<CancellingProgressWindow>(steps, cancelAt);
        }};
    }

private:
    int* m_steps;
    int m_cancelAt;
};

} // namespace testsupport
