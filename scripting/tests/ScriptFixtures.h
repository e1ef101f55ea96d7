#pragma once
// What the scripting tests share: a host, a script run that fails the test with the script's
// error, and a progress window that records what the bars ask of it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/services/AppProgress.h"
#include "scripting/luaGadgetHost.h"

namespace scripttest {

// Runs the script; "" when it ran, else its error text.
inline std::string RunScript(luaGadgetHost& host, const std::string& script)
{
    std::string error;
    return host.RunString(script, error) ? std::string() : error;
}

// What every window made while it is installed was asked.
struct ProgressLog {
    struct Window {
        std::string title;
        bool pingPong = false;
        std::vector<int> percents;
        int steps = 0;
        std::vector<std::string> texts;
        bool open = true;
    };
    std::vector<Window> windows;
};

class RecordingWindow : public utProgressWindow {
public:
    RecordingWindow(ProgressLog& log, size_t index) : m_log(log), m_index(index) {}
    ~RecordingWindow() override { Me().open = false; }
    bool SetPercentProgress(int percent) override
    {
        Me().percents.push_back(percent);
        return true;
    }
    bool StepProgress() override
    {
        ++Me().steps;
        return true;
    }
    bool IsCancelled() override { return false; }
    void SetText(const std::string& text, bool) override { Me().texts.push_back(text); }
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}

private:
    ProgressLog::Window& Me() { return m_log.windows[m_index]; }
    ProgressLog& m_log;
    size_t m_index;
};

// Installs recording windows for its lifetime.
class ScopedRecordingWindows {
public:
    ScopedRecordingWindows()
    {
        m_saved = InstallProgressWindowHooks({[this](const std::string& title, bool, bool pingPong, int) {
            log.windows.push_back({title, pingPong, {}, 0, {}, true});
            return std::make_unique<RecordingWindow>(log, log.windows.size() - 1);
        }});
    }
    ~ScopedRecordingWindows() { InstallProgressWindowHooks(m_saved); }
    ProgressLog log;

private:
    utProgressWindowHooks m_saved;
};

} // namespace scripttest
