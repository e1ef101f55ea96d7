#pragma once
// A progress object for the component tests: counts the calls and cancels from the given call on
// (never when the limit is negative).

#include <atomic>
#include <string>

#include "foundation/services/AppProgress.h"

namespace progresstest {

class CancelAfter : public utProgressBar {
public:
    explicit CancelAfter(int calls = -1) : m_limit(calls) {}
    bool SetPercentProgress(int) override { return Step(); }
    bool StepProgress() override { return Step(); }
    bool IsCancelled() override { return m_limit >= 0 && m_calls >= m_limit; }
    void SetText(const std::string&, bool) override {}
    int Calls() const { return m_calls; }

private:
    bool Step()
    {
        const int calls = ++m_calls;
        return m_limit < 0 || calls < m_limit;
    }
    int m_limit;
    std::atomic<int> m_calls{0};
};

} // namespace progresstest
