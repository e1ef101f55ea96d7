#pragma once
// What the drawing forms' tests share: a metric job, a shell whose drawing toolbox holds the form
// shown (as the main frame's does, so that the close routine finds it), the beeps heard, and the
// forms opened through their registered factories over the strict window of their template.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "foundation/services/AppProgress.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"

namespace drawingformtest {

class HoldingToolbox : public KorvaneAppToolbox {
public:
    void ShowForm(std::unique_ptr<utToolboxForm> form, int, int, int) override
    {
        RemoveForm();
        m_form = std::move(form);
    }
    void RemoveForm() override
    {
        // The form's destructor may ask whether the toolbox still shows it: unlink first.
        std::unique_ptr<utToolboxForm> gone = std::move(m_form);
        gone.reset();
        ++removed;
    }
    void RemoveAll() override { RemoveForm(); }
    bool HasForm() const override { return m_form != nullptr; }
    bool ShowsFormOf(std::string_view className) const override
    {
        auto* form = dynamic_cast<utTaskPanelDlg*>(m_form.get());
        return form && form->IsFormOf(className);
    }
    utToolboxForm* GetForm() const override { return m_form.get(); }
    int removed = 0;

private:
    std::unique_ptr<utToolboxForm> m_form;
};

class ToolboxShell : public IKorvaneAppShell {
public:
    ToolboxShell() : m_saved(InstallAppShell(this)) {}
    ~ToolboxShell() override { InstallAppShell(m_saved); }
    ToolboxShell(const ToolboxShell&) = delete;
    ToolboxShell& operator=(const ToolboxShell&) = delete;
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        return which == Toolbox::Drawing || which == Toolbox::Editing ? &drawing : nullptr;
    }
    HoldingToolbox drawing;

private:
    IKorvaneAppShell* m_saved;
};

// A 200 x 100 metric job with its layers, a beep recorder and the drawing toolbox.
class DrawingFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0));
        // The 2D view's own tools in place of the stand-ins, as the program has them.
        savedTools = InstallCadToolFactory(&MakeView2dTool);
        document = std::make_unique<KorvaneCadDoc>(&manager);
    }
    void TearDown() override
    {
        shell.drawing.RemoveForm();
        document.reset();
        InstallCadToolFactory(savedTools);
    }

    // The form of that class made by its factory with the mode, shown in the drawing toolbox and
    // initialised over a strict window of its template (the form's own unless given); none when
    // no factory makes it.
    template <class Form> Form* Open(std::string_view className, int mode = 0, int templateId = 0)
    {
        kcFormArguments arguments;
        arguments.document = document.get();
        arguments.mode = mode;
        std::unique_ptr<utTaskPanelDlg> made = MakeForm(className, arguments);
        auto* form = dynamic_cast<Form*>(made.get());
        if (!form)
            return nullptr;
        if constexpr (requires { Form::kTemplateId; })
            if (!templateId)
                templateId = Form::kTemplateId;
        // The shown form goes first, as the toolbox removes it before showing the new one.
        if (made->GetClearToolbox())
            shell.drawing.RemoveAll();
        window = std::make_unique<testsupport::FakeDialogWindow>(templateId);
        shell.drawing.ShowForm(std::move(made), 0, 0, 0);
        static_cast<utTaskPanelDlg*>(form)->Attach(window.get());
        form->OnInitDialog();
        return form;
    }
    void Type(utTaskPanelDlg& form, int id, const std::string& text)
    {
        window->SetControlText(id, text);
        form.OnCommand(id, utNotify::EditChange);
    }
    std::string Text(int id) const { return window->GetControlText(id); }
    kcCadLayer& Layer() { return *document->GetLayerManager()->GetActiveLayer(); }
    // The objects of the active layer, in order.
    std::vector<kcCadObject*> Objects()
    {
        std::vector<kcCadObject*> out;
        for (kcCadObject* object : Layer().GetObjects())
            out.push_back(object);
        return out;
    }
    template <class T> T* Add(std::unique_ptr<T> object)
    {
        T* placed = object.get();
        EXPECT_TRUE(Layer().AddObject(std::move(object), true));
        return placed;
    }
    void Select(kcCadObject* object)
    {
        document->ClearSelection();
        document->GetSelection().Add(object, true, false);
    }
    // The objects selected in that order.
    void SelectAll(const std::vector<kcCadObject*>& objects)
    {
        document->ClearSelection();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
    }
    // A polyline through the points, on that layer (the active one without).
    kcCadContour* Polyline(std::initializer_list<gePoint2> points, kcCadLayer* layer = nullptr)
    {
        auto polyline = std::make_unique<kcCadPolyline>();
        for (const gePoint2& point : points)
            polyline->AddLineTo(point);
        kcCadContour* placed = polyline.get();
        EXPECT_TRUE((layer ? *layer : Layer()).AddObject(std::move(polyline), true));
        return placed;
    }
    int SelectMode() const
    {
        auto* select = dynamic_cast<kcSelectTool*>(document->GetActiveTool());
        return select ? select->GetSelectionMode() : -1;
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    std::vector<int> beeps;
    testsupport::ScopedShellHooks shellHooks{{[this](int hertz, int) { beeps.push_back(hertz); }}};
    ToolboxShell shell;
    mcToolpathManager manager;
    kcCadToolFactory savedTools;
    std::unique_ptr<KorvaneCadDoc> document;
    std::unique_ptr<testsupport::FakeDialogWindow> window;
};

} // namespace drawingformtest
