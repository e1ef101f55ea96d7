#pragma once
// The set-up the toolpath forms' tests open their forms in: a metric job with its material block
// and toolpath manager, recorded messages, a tool picker and (where a test asks) a toolbox that
// keeps the forms it is asked to show, and the form on the strict fake window of its template.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"

namespace formtest {

// The job a form's test runs in: the test's own settings in metric units, the material block the
// job hands out, recorded messages, and a toolpath manager with (once made) its document.
struct FormJob {
    FormJob() = default;
    FormJob(const FormJob&) = delete;
    FormJob& operator=(const FormJob&) = delete;

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
};

// Held: what the test keeps its open form as (the form's own class, or the form base).
template <class Held> class FormTest : public ::testing::Test, public FormJob {
protected:
    // The job: texts of the string table, a metric block from the origin, an empty document.
    void StartJob(std::unordered_map<unsigned, std::string> texts, double width, double height, double thickness,
                  int zOrigin = 0)
    {
        // The form stays after Calculate (no swap to the preview): its next Calculate replaces.
        SetSwapTo3dWhenCalcToolpath(false);
        RegisterToolpathForms();
        kdProgress::SetSuppressed(true);
        SetStringTable(std::move(texts));
        ASSERT_TRUE(block.SetBlock(true, width, height, thickness, 0, {0, 0}, zOrigin));
        document = std::make_unique<KorvaneCadDoc>(&manager);
    }
    // Closes the form first, while its window stands, then puts back what the job replaced.
    void EndJob()
    {
        held.reset();
        shownForm.reset();
        if (pickerInstalled)
            UseToolPicker(savedPicker);
        if (toolboxInstalled)
            InstallToolboxHooks(savedToolbox);
        manager.RemoveAll();
        SetStringTable({});
        kdProgress::SetSuppressed(false);
    }
    // The tool database the forms ask, until the job ends.
    void UsePicker(uiIToolPicker& picker)
    {
        savedPicker = UseToolPicker(&picker);
        pickerInstalled = true;
    }
    // The toolbox keeps the form it is asked to show and what it was shown with; removeAll runs
    // where it is told to remove all.
    void RecordToolbox(std::function<void()> removeAll = [] {})
    {
        toolbox.showForm = [this](std::unique_ptr<utToolboxForm> form, int t, int c, int i) {
            shown.push_back({t, c, i});
            shownForm = std::move(form);
        };
        toolbox.removeAll = std::move(removeAll);
        savedToolbox = InstallToolboxHooks(toolbox);
        toolboxInstalled = true;
    }

    // Draws the contour on the active layer and selects it.
    void Select(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* drawn = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        document->AddToSelection(drawn);
    }
    void SelectRect(double x0, double y0, double x1, double y1)
    {
        Select(contourtest::PolylineThrough({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true, 0.001));
    }

    // The form, held in place of the one open before, on a strict window of the template.
    template <class Form> Form& OpenOn(std::unique_ptr<Form> form, const utDialogTemplate& dialog)
    {
        Form& opened = *form;
        held = std::move(form);
        window = std::make_unique<testsupport::FakeDialogWindow>(dialog);
        opened.Attach(window.get());
        EXPECT_TRUE(opened.OnInitDialog());
        return opened;
    }
    void Click(int id) { (void)held->OnCommand(id); }
    // Typing, as the window tells the form of it.
    void Type(int id, const std::string& text)
    {
        window->SetControlText(id, text);
        (void)held->OnCommand(id, utNotify::EditChange);
    }

    // A toolpath made, a depth through the material typed and the material's question cancelled:
    // Calculate makes nothing, the question is the one message, and the toolpath made stands.
    template <class Form> void ExpectCancellingTheDepthQuestionKeepsTheToolpath(Form& form, const std::string& depth)
    {
        Click(Form::SelectTool);
        mcToolpath* made = form.OnCalculate();
        ASSERT_TRUE(made);
        messages.Clear();
        Type(Form::CutDepth, depth);
        messages.QueueAnswer(IDCANCEL);
        EXPECT_EQ(form.OnCalculate(), nullptr);
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].flags, mcMaterialQuestionFlags);
        ASSERT_EQ(manager.GetCount(), 1);
        EXPECT_EQ(manager.GetToolpath(0), made);
    }

    uiIToolPicker* savedPicker = nullptr;
    bool pickerInstalled = false;
    utToolboxHooks toolbox;
    utToolboxHooks savedToolbox;
    bool toolboxInstalled = false;
    std::vector<std::vector<int>> shown;
    std::unique_ptr<utToolboxForm> shownForm;
    std::unique_ptr<Held> held;
    std::unique_ptr<testsupport::FakeDialogWindow> window;
};

} // namespace formtest
