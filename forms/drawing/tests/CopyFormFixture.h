#pragma once
// What the copy forms' tests share: the viewed job with the view attached to the document (the
// clipboard copies need one), the process clipboard emptied and its refusals cleared around each
// test, and a progress window that reports Cancel once it was set a number of times.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "document/kcClipboard.h"
#include "forms/drawing/tests/ViewedFormFixture.h"
#include "foundation/services/AppProgress.h"

namespace copyformtest {

// Cancel once SetPercentProgress ran `allowed` times (never for a negative count); seen runs at
// every percentage, inside the loop.
class ScriptedProgressWindow : public utProgressWindow {
public:
    explicit ScriptedProgressWindow(int allowed, std::function<void()> seen = {})
        : m_allowed(allowed), m_seen(std::move(seen))
    {
    }
    bool SetPercentProgress(int) override
    {
        ++m_set;
        if (m_seen)
            m_seen();
        return true;
    }
    bool StepProgress() override { return true; }
    bool IsCancelled() override { return m_allowed >= 0 && m_set >= m_allowed; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}

private:
    int m_allowed;
    int m_set = 0;
    std::function<void()> m_seen;
};

class CopyFormTest : public drawingformtest::ViewedFormTest {
protected:
    void SetUp() override
    {
        ViewedFormTest::SetUp();
        document->AddView(&view);
        ResetClipboard();
    }
    void TearDown() override
    {
        ResetClipboard();
        ViewedFormTest::TearDown();
    }
    static void ResetClipboard()
    {
        GetMemoryClipboard().Clear();
        GetMemoryClipboard().refusals = 0;
    }
    // The form closed, the selection cleared and the active layer emptied, for the next case of a
    // table.
    void ClearJob()
    {
        shell.drawing.RemoveForm();
        document->ClearSelection();
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        document->GetUndoManager().Clear();
    }
};

} // namespace copyformtest
